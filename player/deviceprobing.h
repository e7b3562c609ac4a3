#pragma once

// Keeps the media backend from probing devices the player never uses. Call it
// before the first video sink, audio output or player exists: a backend lists
// its devices once, as it starts.
void limitDeviceProbing();

// The part for Qt's GStreamer backend, in builds that have it; empty elsewhere.
void limitGStreamerDeviceProviders();
