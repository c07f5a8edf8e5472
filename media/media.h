// The media kit's flat API: window, back-buffer drawing, text, input, file drops, sound and waiting.
// Every call returns -1 (or a negative handle) on failure, as the kit always has; the backend
// behind it (SDL2 for the player, scripted for tests) is fixed at link time.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

typedef uint32_t MediaColor;  // 0x00RRGGBB in the 32-bit back buffer
typedef int32_t SoundHandle;  // negative: no sound

enum {
  MEDIA_SCREEN_WIDTH = 1920,
  MEDIA_SCREEN_HEIGHT = 1080,
  MEDIA_DRAW_TARGET_BACK_BUFFER = 0,
  MEDIA_PLAY_LOOPED = 3,  // play type: looped, returning at once
  MEDIA_STOP_AT_ONCE = 0,
  MEDIA_SOUND_VOLUME_MAX = 255,
  MEDIA_DROP_QUEUE_CAPACITY = 1000,
  MEDIA_PATH_CAPACITY = PATH_MAX,  // bytes of a dropped path, the terminating zero included
};

// Key codes of the keyboard state: PC scan codes, set 1 (the DirectInput numbering).
enum {
  MEDIA_KEY_ESCAPE = 1,
  MEDIA_KEY_LSHIFT = 42,
  MEDIA_KEY_RSHIFT = 54,
  MEDIA_KEY_CAPSLOCK = 58,
  MEDIA_KEY_KANA = 112,
  MEDIA_KEY_KANJI = 148,
  MEDIA_KEY_CODE_COUNT = 256,
};

enum {
  MEDIA_MOUSE_BUTTON_COUNT = 8,
  MEDIA_JOYPAD_COUNT = 16,
};

// What the any-input test counts, one flag per input: the keys by code (the mode toggles never),
// the mouse buttons while they count (the window active and the pointer on its client area), and
// for each joypad a bit per button (bits 0 to 31), hat direction (32 to 47, four a hat) and axis
// side past the dead zone (48 to 63, below then above its rest, two an axis).
struct MediaInputSet {
  uint8_t Keys[MEDIA_KEY_CODE_COUNT];
  uint8_t MouseButtons[MEDIA_MOUSE_BUTTON_COUNT];
  uint64_t Joypads[MEDIA_JOYPAD_COUNT];
};

// Start-up settings; each is made before InitMediaKit and returns 0.
int SetLogFileOutput(int on);
int SetRunWhileInactive(int on);
int SetAcceptDroppedFiles(int on);
int SetUseSoundDevice(int on);  // the system's audio device, else a silent real-time output
int SetAllowMultipleInstances(int on);
int SetWindowTitle(const char* utf8Title);
int SetGraphicsMode(int width, int height, int colorDepth, int refreshRate);
int SetWindowedMode(int windowed);

// Starts the window, drawing, sound and input: 0, or -1 on failure. EndMediaKit undoes it.
int InitMediaKit(void);
int EndMediaKit(void);

// Handles every waiting window event and refreshes the input state: 0, or -1 from the
// moment the window has been closed, for ever after.
int PumpMessages(void);

// Drawing into the 1920 x 1080 back buffer.
int SetDrawTarget(int target);
int ClearDrawTarget(void);
MediaColor GetColorValue(int red, int green, int blue);
int DrawFormattedText(int x, int y, MediaColor color, const char* utf8Format, ...)
    __attribute__((format(printf, 4, 5)));
int DrawFilledRectAA(float x1, float y1, float x2, float y2, MediaColor color, int fill, float thickness);
// Shows the back buffer and waits for the display's next refresh; never clears the buffer.
int PresentBackBuffer(void);

// Input state at the moment of the call.
int IsKeyDown(int keyCode);
int IsAnyInputDown(void);
// Fills `down` with what the any-input test counts at the moment of the call: 0, or -1 for a
// null `down`.
int GetInputDownSet(MediaInputSet* down);
// Whole wheel notches since the last query with reset (positive away from the user).
int TakeWheelNotches(int reset);

// The queue of dropped files.
int GetDroppedFileCount(void);
// Copies the oldest waiting path (zero-terminated) and removes it: 0, or -1 when none waits.
int TakeDroppedPath(char* out, size_t capacity);
// Queues a path behind those waiting, as a drop of that one file on the window would, for a
// file named some other way (the command line). Starting the kit empties the queue, so this
// is called after InitMediaKit: 0, or -1 when it is refused (drops off, the queue full, or the
// path too long for MEDIA_PATH_CAPACITY).
int AddDroppedPath(const char* utf8Path);

// Returns no earlier than `ms` milliseconds later; callable from any thread.
int WaitMilliseconds(int ms);

// Sound made from decoded samples. `formatBlock` is the 18-byte WAVE format block
// (tag, channels, rate, bytes per second, block size, bits, extra size; little-endian).
// The sound keeps its own copy of the samples.
SoundHandle MakeSoundFromSamples(const uint8_t* formatBlock, const void* samples, int64_t byteCount,
                                 int bufferCount);
// The same, playing the samples where they lie: the sound takes over one hold on `owner`,
// which it lets go of with `release(owner)` when it is released, or at once when the making
// fails. The samples must stay unchanged while the hold lasts.
SoundHandle MakeSoundFromSharedSamples(const uint8_t* formatBlock, const void* samples, int64_t byteCount,
                                       int bufferCount, void (*release)(void* owner), void* owner);
int ReleaseSound(SoundHandle sound);
int SetSoundLoopStartMs(SoundHandle sound, int64_t ms);
// Playback that reaches the loop end goes on at the loop start in the same mix: the start taken
// as floor(ms x rate / 1000) frames, the end as ceil(ms x rate / 1000), the first frame whose
// time reaches it. An end whose frame lies at or before the loop start's, or an end at or past
// the total time, leaves the loop at the end of the data.
int SetSoundLoopEndMs(SoundHandle sound, int64_t ms);
int SetSoundCurrentTimeMs(SoundHandle sound, int64_t ms);
// The same three in frames, for a caller that knows the exact frames it wants: the loop start,
// the first frame after the loop, and the position of a stopped sound.
int SetSoundLoopStartFrame(SoundHandle sound, int64_t frame);
int SetSoundLoopEndFrame(SoundHandle sound, int64_t frame);
int SetSoundPlayPositionFrames(SoundHandle sound, int64_t frame);
// A skip inside the loop: playback that reaches `fromFrame` goes on at `toFrame` in the same mix,
// so each round plays [loop start, fromFrame) then [toFrame, loop end). It counts only while
// loop start < fromFrame < toFrame < loop end, as the loop lands; otherwise (0 and 0 at first)
// the loop plays whole.
int SetSoundLoopSkipFrames(SoundHandle sound, int64_t fromFrame, int64_t toFrame);
int PlaySound(SoundHandle sound, int playType);
int StopSound(SoundHandle sound, int how);
int SetSoundVolume(SoundHandle sound, int volume);
int64_t GetSoundCurrentTimeMs(SoundHandle sound);
int64_t GetSoundTotalTimeMs(SoundHandle sound);
int64_t GetSoundPlayPositionFrames(SoundHandle sound);
