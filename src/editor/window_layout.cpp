/*
 * Picks out the window's undo and redo keys, which text boxes handle themselves.
 */
#include "window_layout.h"

namespace qev::look {

bool TextBoxKey(const Shortcut& shortcut) {
    return shortcut.scope == KeyScope::Window &&
           (shortcut.command == Command::Undo || shortcut.command == Command::Redo);
}

}  // namespace qev::look
