#pragma once
// What this build was configured with (CMake cache values). The values live
// in one generated source, so changing one rebuilds that file and relinks,
// instead of recompiling everything that sees a compiler definition.

#include <QString>

namespace oklavo::build_info {

// The program version (the CMake project version).
QString version();
// "POS" or "ExternalDevice" (OKLAVO_CLIENT_TYPE); checked at start-up.
QString clientType();
// OKLAVO_PROD_BASE_URL and OKLAVO_STAGE_BASE_URL.
QString productionBaseUrl();
QString stagingBaseUrl();
// The flavour name of terminal editions (OKLAVO_POS_FLAVOR), empty here.
QString posFlavor();
// Opens the developer environment selector (OKLAVO_DEV_ENV_PASSWORD).
QString developerEnvironmentPassword();
// The product-image store that relative picture paths resolve under, ending
// in "/" (OKLAVO_IMAGE_BASE_URL).
QString imageBaseUrl();
// The sample video of the help buttons (OKLAVO_TUTORIAL_VIDEO_URL).
QString tutorialVideoUrl();
// The partner payment app's basket-link base, ending in "/"
// (OKLAVO_PARTNER_APP_BASE_URL), and the product web host its return links
// carry (OKLAVO_PRODUCT_WEB_HOST).
QString partnerAppBaseUrl();
QString productWebHost();
// A test build's stand-in of the partner payment app, the program its links
// open (OKLAVO_TEST_PARTNER_APP_PROGRAM); empty in a real build.
QString testPartnerAppProgram();
// The self-update's server origin (OKLAVO_UPDATE_HOST), the publisher that
// signs its installers (OKLAVO_UPDATE_PUBLISHER) and, off Windows, the PEM
// file of their signing root (OKLAVO_UPDATE_SIGNING_ROOT, empty when none).
QString updateHost();
QString updatePublisher();
QString updateSigningRoot();

}  // namespace oklavo::build_info
