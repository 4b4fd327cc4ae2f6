// Texts the updater shows to the user.
#pragma once

namespace oklavo::updater::texts {

inline constexpr wchar_t kWindowTitle[] = L"Oklavo Güncelleniyor";
inline constexpr wchar_t kStarting[] = L"Oklavo güncelleniyor, lütfen bekleyin...";
inline constexpr wchar_t kBackingUp[] = L"Yedekleniyor...";
inline constexpr wchar_t kInstalling[] = L"Kuruluyor, lütfen bekleyin...";
inline constexpr wchar_t kRestoring[] = L"Geri yükleniyor...";

inline constexpr wchar_t kPreparationFailed[] =
    L"Güncelleme hazırlanamadı, mevcut sürüm ile devam ediliyor.";
inline constexpr wchar_t kInstallFailed[] = L"Güncelleme başarısız oldu, önceki sürüm geri yüklendi.";
inline constexpr wchar_t kNewVersionNotStarted[] =
    L"Yeni sürüm başlatılamadı, önceki sürüme geri dönüldü.";
inline constexpr wchar_t kReinstallPrefix[] =
    L"Güncelleme ve geri yükleme başarısız oldu. Lütfen Oklavo'yi ";
inline constexpr wchar_t kReinstallSuffix[] = L" adresinden yeniden yükleyin.";
inline constexpr wchar_t kInstallerRefused[] =
    L"Güncelleme dosyası geçersiz, mevcut sürüm ile devam ediliyor.";
inline constexpr wchar_t kAlreadyRunning[] = L"Güncelleme zaten sürüyor, lütfen bekleyin.";

}  // namespace oklavo::updater::texts
