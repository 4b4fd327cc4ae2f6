/*
 * Defines the JSON and text forms of three table-bill requests that are declared in separate
 * headers. Each has a constant field table, and its toJson and toString only pass the object to
 * that table. They are written, not read, here.
 */
#include "core/model/wire_fields.h"
#include "feature/basket/model/set_line_complimentary_request.h"
#include "feature/basket/model/update_basket_note_request.h"
#include "feature/basket/model/update_line_note_request.h"

namespace oklavo {

namespace {

using wire::field;

// The flag starts as false in the struct, so a caller must set it to true to mark the line as
// free.
constexpr auto kComplimentary = wire::model<SetLineComplimentaryRequest>(
    "SetLineComplimentaryRequest", field("basketId", &SetLineComplimentaryRequest::basketId),
    field("lineId", &SetLineComplimentaryRequest::lineId),
    field("isComplimentary", &SetLineComplimentaryRequest::isComplimentary));
constexpr auto kLineNote = wire::model<UpdateLineNoteRequest>(
    "UpdateLineNoteRequest", field("basketId", &UpdateLineNoteRequest::basketId),
    field("lineId", &UpdateLineNoteRequest::lineId),
    field("note", &UpdateLineNoteRequest::note));
// Carries no lineId, unlike the two tables above, because this note belongs to the basket as a
// whole.
constexpr auto kBasketNote = wire::model<UpdateBasketNoteRequest>(
    "UpdateBasketNoteRequest", field("basketId", &UpdateBasketNoteRequest::basketId),
    field("note", &UpdateBasketNoteRequest::note));

}  // namespace

Json SetLineComplimentaryRequest::toJson() const { return kComplimentary.write(*this); }
QString SetLineComplimentaryRequest::toString() const { return kComplimentary.textForm(*this); }

Json UpdateLineNoteRequest::toJson() const { return kLineNote.write(*this); }
QString UpdateLineNoteRequest::toString() const { return kLineNote.textForm(*this); }

Json UpdateBasketNoteRequest::toJson() const { return kBasketNote.write(*this); }
QString UpdateBasketNoteRequest::toString() const { return kBasketNote.textForm(*this); }

}  // namespace oklavo
