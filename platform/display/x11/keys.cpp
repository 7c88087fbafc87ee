// X key symbols to the platform's virtual keys.
#include <X11/keysym.h>

#include "display/x11/x11.h"
#include "win16/user.h"

namespace plat {

// Turns X key symbols into virtual keys, by arithmetic for letters, digits and function keys and
// by a switch for the rest. Small and capital letters give the same key, as do the left and right
// forms of a modifier. Keypad navigation keys and keypad Enter share the code of their main
// counterparts.
WORD VirtualKeyOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<WORD>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<WORD>(sym);
  if (sym >= XK_0 && sym <= XK_9) return static_cast<WORD>(sym);
  // Both ranges run without gaps, so the offset carries over: XK_F5 gives VK_F1 + 4.
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<WORD>(VK_F1 + (sym - XK_F1));
  switch (sym) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    // X commonly sends this symbol for Shift+Tab; without it that combination would give 0.
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return VK_MENU;
    case XK_Prior:
    case XK_KP_Prior: return VK_PRIOR;
    case XK_Next:
    case XK_KP_Next: return VK_NEXT;
    case XK_End:
    case XK_KP_End: return VK_END;
    case XK_Home:
    case XK_KP_Home: return VK_HOME;
    case XK_Left:
    case XK_KP_Left: return VK_LEFT;
    case XK_Up:
    case XK_KP_Up: return VK_UP;
    case XK_Right:
    case XK_KP_Right: return VK_RIGHT;
    case XK_Down:
    case XK_KP_Down: return VK_DOWN;
    case XK_Insert:
    case XK_KP_Insert: return VK_INSERT;
    case XK_Delete:
    case XK_KP_Delete: return VK_DELETE;
  }
  // 0 means no virtual key, as for punctuation and the keypad digits.
  return 0;
}

}  // namespace plat
