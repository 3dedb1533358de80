/*
 * Creates the one shared link on the first Get call.
 */
#include "shell/FacadeLink.h"

namespace shell {

FacadeLink& FacadeLink::Get() {
  static FacadeLink link;
  return link;
}

}  // namespace shell
