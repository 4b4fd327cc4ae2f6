/*
 * Turns a stored exception into log text by rethrowing it and catching by type; null or other
 * types give `unknown`.
 */
#include "core/utils/exception_text.h"

namespace oklavo {

QString exceptionText(const std::exception_ptr& error, const QString& unknown) {
  if (!error) return unknown;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (const QString& text) {
    return text;
  } catch (...) {
  }
  return unknown;
}

}  // namespace oklavo
