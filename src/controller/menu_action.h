#pragma once

// The action codes of the popover's keys and the home screen's action buttons.
enum class MenuAction {
    none,
    close,
    back,
    previous,
    next,
    apply,
    moreLikeThis,
    togglePictureInfo,
    rollWallpaper,
    deletePicture,
};
