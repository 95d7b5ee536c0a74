#pragma once
// What the image store asks of the scan-line state the tile painter keeps
// with the controller form.

// Zero-fills both scan-line parameter blocks and the rotation-state record
// after them.
void ResetScanlineParams();
