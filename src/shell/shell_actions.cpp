#include "shell/shell_actions.h"

#include "controller/studio.h"

ShellActions studioActions() {
    ShellActions actions;
    return actions;
}
