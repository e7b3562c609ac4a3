#pragma once

class QObject;

// Gives back to the system the memory the allocator keeps once a media
// pipeline and its decoded frames have been let go; otherwise the freed
// frames of a whole decoder stay resident in the allocator's pools. The
// backend frees them from its own threads shortly after the source is
// dropped, so this happens a second later, as long as `context` exists.
void returnFreedMemorySoon(QObject *context);
