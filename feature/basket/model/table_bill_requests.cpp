#include "core/model/basket_json.h"

#include <nlohmann/json.hpp>
#include "feature/basket/model/set_line_complimentary_request.h"
#include "feature/basket/model/update_basket_note_request.h"
#include "feature/basket/model/update_line_note_request.h"

namespace oklavo {

using namespace basketjson;

Json SetLineComplimentaryRequest::toJson() const {
  Json out = Json::object();
  out["basketId"] = str(basketId);
  out["lineId"] = str(lineId);
  out["isComplimentary"] = isComplimentary;
  return out;
}

QString SetLineComplimentaryRequest::toString() const {
  return TextForm("SetLineComplimentaryRequest")
      .field("basketId", basketId)
      .field("lineId", lineId)
      .field("isComplimentary", isComplimentary)
      .str();
}

Json UpdateLineNoteRequest::toJson() const {
  Json out = Json::object();
  out["basketId"] = str(basketId);
  out["lineId"] = str(lineId);
  out["note"] = orNull(note);
  return out;
}

QString UpdateLineNoteRequest::toString() const {
  return TextForm("UpdateLineNoteRequest").field("basketId", basketId).field("lineId", lineId).field("note", note).str();
}

Json UpdateBasketNoteRequest::toJson() const {
  Json out = Json::object();
  out["basketId"] = str(basketId);
  out["note"] = orNull(note);
  return out;
}

QString UpdateBasketNoteRequest::toString() const {
  return TextForm("UpdateBasketNoteRequest").field("basketId", basketId).field("note", note).str();
}

}  // namespace oklavo
