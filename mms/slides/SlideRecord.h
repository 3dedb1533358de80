#pragma once
// One slide as the composer's window and the preview show it: its text, the
// paths of its picture and sound files, and its time.
#include <cstdint>
#include <string>

struct CMMSResContent {
  std::u16string text;     // the slide's text itself
  std::u16string picture;  // the picture file's path
  std::u16string music;    // the sound file's path
  int32_t duration = 0;    // ms; set by whoever makes the record
};
