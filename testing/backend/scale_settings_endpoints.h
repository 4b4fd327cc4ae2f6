#pragma once
// The scale settings document of the simulated back-end, one per sales point:
//   GET /App/Product/ScaleSettings/{salesPointId}  the document; a null result
//       while nothing was stored.
//   PUT /App/Product/ScaleSettings/{salesPointId}  {serial} or {brand, model,
//       plu}: the sections given replace the stored ones; the reply is the
//       whole document with "updatedAt" (UTC) and "updatedBy" (the user of
//       the token, else null).
// Refused as a real back-end would: 401 without a till or user token; 404
// "Error.SalesPointNotFound" for an id other than the signed-in sales
// point's identity id; 400 "Error.ValidationFailed" for a body that is not an
// object, an unknown or read-only key ("salesPointId", "updatedAt",
// "updatedBy"), a section that is not an object or null, text fields that are
// not text, numbers that are not numbers, hex that is not hex.
//   GET /App/Product/ListScalePluFormats  the PLU file formats (sim_scale_plu.h)
//   GET /App/Product/ListScaleProducts/{salesPointId}  the scale products with
//       their verdicts and counts
//   GET /App/Product/GenerateScalePluFile/{salesPointId}  the PLU file built
//       from the stored PLU section, with "x-scale-plu-skipped-count"

#include <vector>

#include "testing/backend/sim_scale_plu.h"

namespace oklavo::sim {

class BackendServer;

// `products` are the sales point's scale products the list and the file
// are made of.
void registerScaleSettingsEndpoints(BackendServer& server,
                                    std::vector<SimScaleProduct> products = defaultScaleProducts());

}  // namespace oklavo::sim
