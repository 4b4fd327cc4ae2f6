#pragma once
// The fixed words of the till link protocol: the protocol tag that opens
// every signing string and every derivation label, and the eight labels.
// Every till that is to pair with another must use exactly these texts;
// changing one breaks pairing and signing with every till already in the
// field. docs/till-link.md lists them.

#include <string_view>

namespace oklavo::link_words {

// 14 ASCII characters: the link protocol, version 1.
inline constexpr std::string_view protocolTag = "oklavo-link/v1";

inline constexpr std::string_view signingKeyLabel = "oklavo-link/v1|signing-key";
inline constexpr std::string_view pairingKeyLabel = "oklavo-link/v1|pairing-key";
inline constexpr std::string_view standbyWakeLabel = "oklavo-link/v1|standby-wake";
inline constexpr std::string_view relayRoomLabel = "oklavo-link/v1|relay-room";
inline constexpr std::string_view relayClaimLabel = "oklavo-link/v1|relay-claim";
inline constexpr std::string_view kdfSaltLabel = "oklavo-link/v1|kdf-salt";
inline constexpr std::string_view tokenEncryptionInfoLabel = "oklavo-link/v1|token-enc-info";
inline constexpr std::string_view tokenAdditionalDataLabel = "oklavo-link/v1|token-aad";

static_assert(protocolTag.size() == 14);

}  // namespace oklavo::link_words
