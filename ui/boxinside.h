#pragma once

class QGroupBox;

// Paints the inside of a group box in the window's own background colour. The style shades a
// box's inside a little darker (DDDDDD on E0E0E0); an opaque panel beneath the box's controls
// covers that shade, leaving the frame lines and the title as the style draws them. Being
// opaque, the panel also stops a changed control from repainting the whole box beneath it.
void fillBoxInside(QGroupBox* box);
