#include "manage/manage.h"

namespace vando {

// The management actions are not built yet: the menu is left at once.
bool ManagementMenu(Program&) { return true; }

}  // namespace vando
