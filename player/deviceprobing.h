#pragma once

// Keeps the media backend from probing devices the player never uses. Call it
// before the first video sink, audio output or player exists: the backend
// lists every device of the system once, as it starts.
void limitDeviceProbing();
