/*
 * Reads, writes and prints the tax identity through one field table, so a key is named in one
 * place.
 */
#include "core/model/tax_info.h"


#include "core/model/wire_fields.h"

namespace oklavo {

namespace {
// A type of 1.8 reads as 1; an absent type adds no key to the JSON but still prints as null.
constexpr auto kTaxInfo = wire::model<TaxInfo>("TaxInfo", wire::field("number", &TaxInfo::number),
                                               wire::field("type", &TaxInfo::type, wire::omitWhenAbsent),
                                               wire::field("taxOffice", &TaxInfo::taxOffice));
}  // namespace

TaxInfo TaxInfo::fromJson(const Json& json) { return kTaxInfo.read(json); }
Json TaxInfo::toJson() const { return kTaxInfo.write(*this); }
QString TaxInfo::toString() const { return kTaxInfo.textForm(*this); }

}  // namespace oklavo
