/*
 * Gives the two table interfaces their out-of-line destructors and meta-object code.
 */
#include "feature/basket/public/table_session_ops.h"

namespace oklavo {

TableSessionOps::~TableSessionOps() = default;
TablePlanOps::~TablePlanOps() = default;

}  // namespace oklavo

#include "moc_table_session_ops.cpp"
