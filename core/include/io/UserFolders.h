#pragma once

#include <lang/String.h>

namespace io {

// The program's own folders in the user's home, where XDG's base directory
// rules put them: relative values of the variables are ignored.
// Neither is made. Both throw io::IOException when neither the variable nor
// HOME names an absolute folder.
class UserFolders {
public:
    // $XDG_DATA_HOME/kivo, else ~/.local/share/kivo.
    static lang::String data();
    // $XDG_CONFIG_HOME/kivo, else ~/.config/kivo.
    static lang::String config();
};

} // namespace io
