#pragma once
// The look both programs start with.
//
// Without a desktop theme (a plain window manager such as openbox), Qt draws every widget in its
// Fusion style, whose scroll-bar thumb is a light gradient on a darker track. Users read that the
// other way round: a list shown from its first row looked like one scrolled to its end, and a
// thumb dragged down seemed to move the picture backwards. Where Fusion is the style, the thumb is
// drawn as the dark part of the bar, as every other system draws it; a desktop's own style is left
// alone.

// Call once the application exists, before the first window.
void applyProgramStyle();
