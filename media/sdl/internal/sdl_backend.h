// What the SDL backend's files share and nothing else includes: the backend's whole state in
// one struct, owned by sdl_window.cpp, the joypad and pacing steps of start and pump, and the
// X error watch.
#pragma once

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "media/core/internal/input_state.h"

// The closer's thread and the signal it waits on, made when the sound service opens and
// destroyed when it closes: never at exit, where a joinable thread would abort the program
// and a signal with its waiter still on it would hang it (an exit on a lost X connection).
struct SdlOutputCloser {
  std::condition_variable RestChanged;
  std::thread Thread;
};

// Xlib's types, named here without its header: its macros (None, Bool, Status) would break
// the headers after it.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name
union _XEvent;     // NOLINT(bugprone-reserved-identifier): Xlib's own name
struct _xEvent;    // NOLINT(bugprone-reserved-identifier): Xlib's own name
using SdlXErrorHandler = int (*)(struct _XDisplay*, void*);  // Xlib's XErrorHandler, cast

// The X error watch of the window's connection, and the check of the drags other clients
// offer the window and the reading of their drops, made on a connection of the watch's own.
struct SdlX11Watch {
  struct _XDisplay* WatchedDisplay = nullptr;
  unsigned long OwnWindow = 0;
  SdlXErrorHandler PreviousErrorHandler = nullptr;
  int ForeignErrorReported = 0;
  int CatchingErrors = 0;
  int CaughtErrors = 0;
  unsigned char FirstCaughtCodes[3] = {};  // error, request and minor code of the first caught
  // Requests made while SDL answered another client's drag message, as serial ranges
  // (first, last), the newest last: their errors come when the connection is next read.
  unsigned long DragRequests[16][2] = {};
  int DragRequestCount = 0;
  int AnsweringDrag = 0;
  struct _XDisplay* ProbeDisplay = nullptr;
  int ProbeErrors = 0;
  int (*PreviousWireToClientMessage)(struct _XDisplay*, union _XEvent*, struct _xEvent*) = nullptr;
  int (*PreviousWireToSelectionNotify)(struct _XDisplay*, union _XEvent*, struct _xEvent*) = nullptr;
  unsigned long XdndEnter = 0, XdndPosition = 0, XdndDrop = 0, XdndLeave = 0, XdndTypeList = 0, UriList = 0;
  unsigned long XdndFinished = 0, XdndActionCopy = 0;
  int BadDragReported = 0;
  int UriListOffered = 0;        // the drag over the window offers text/uri-list
  unsigned long DropSource = 0;  // the window of the drag dropped last, whose list is awaited
  int DropPending = 0;
};

// What the backend counts for tests to read (media/sdl/testing/testing.h).
struct SdlBackendCounters {
  int64_t UploadedRows = 0;   // rows copied to the texture since the process started
  int64_t ShownPictures = 0;  // pictures sent to the window since the process started
};

// Frames the audio callback mixes at a time.
enum { SDL_MIX_BLOCK_FRAMES = 1024 };

struct SdlBackendState {
  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;
  SDL_Texture* Texture = nullptr;
  Uint32 StartedSubsystems = 0;  // the video and joystick subsystems StartBackend started
  SDL_Joystick* JoypadSlots[INPUT_JOYPAD_COUNT] = {};
  // Fine-grained scrolling arrives in fractions of a notch; the unit fractions wait here.
  double WheelUnitFraction = 0.0;
  std::chrono::steady_clock::time_point LastPresentEnd;
  std::chrono::steady_clock::duration PresentPeriod = std::chrono::microseconds(16667);
  int RedrawPending = 0;  // the window lost what it showed
  SdlBackendCounters Counters;
  // OutputLock guards the output below: the device, the silent stand-in, and the closer, a
  // thread that stops the output once it has rested long enough. No caller holds the mixer's lock
  // while it takes OutputLock, since closing the device waits for a callback that takes it.
  std::mutex OutputLock;
  SDL_AudioDeviceID AudioDevice = 0;
  int AudioSubsystemStarted = 0;
  int SilentOutputRunning = 0;
  int SilenceReported = 0;         // the line that no device opened is written once per start of the service
  char AudioStartError[256] = {};  // SDL's reason when its audio did not start
  int RequestedRate = 0;           // the sound rate the running output was started for
  SdlOutputCloser* Closer = nullptr;  // while the sound service is open
  int OutputResting = 0;
  std::chrono::steady_clock::time_point OutputRestEnd;
  int CloserStopAsked = 0;
  // The audio callback's scratch block, used only on the audio thread: no allocation there.
  float MixBlock[2 * SDL_MIX_BLOCK_FRAMES] = {};
  SdlX11Watch X11;
};

// The one instance of the backend's state.
SdlBackendState* GetSdlBackend(void);

// Opens a joypad that SDL has just announced, or closes one that went away.
void OpenJoypad(int deviceIndex);
void CloseJoypad(SDL_JoystickID instance);
void CloseAllJoypads(void);
// Copies every open joypad's buttons, hats and axes into the core's state.
void ReadJoypads(void);

// Starts SDL's video as SDL_InitSubSystem does, leaving Wayland out of the automatic choice
// where IsWaylandReachable says no Wayland display can be reached (no absolute WAYLAND_DISPLAY
// and no absolute XDG_RUNTIME_DIR).
int StartSdlVideo(void);
bool IsWaylandReachable(void);

// True where GL in `window` would surely be drawn by the CPU, known without loading GL; false
// where a GPU may draw it (its renderer string then tells).
bool IsGlDrawnOnCpu(SDL_Window* window);

// Whether the audio output (device or silent stand-in) runs; the caller holds OutputLock.
bool IsOutputRunning(void);
// Once SDL's audio has started: ALSA's error lines, where SDL plays through ALSA, are dropped.
void QuietAlsaErrors(void);

// Starts the present pacing from now, at the refresh rate of the window's display.
void StartPresentPacing(void);
// Makes the next present show the picture again, changed or not: the window lost its content.
void RedrawAtNextPresent(void);

// Once the window exists on X11: an X error caused by what another client sent us (the source,
// types or data of a drag) ends at most that drag and is reported once; every other one goes
// to the handler that was there before, which ends the program. Stopping puts that handler
// back. Both do nothing on other video drivers.
void WatchX11Errors(SDL_Window* window);
void StopWatchingX11Errors(void);
// Called once SDL has answered the events of a pump: what follows is no answer to a drag.
void EndX11DragAnswer(void);
// Between the two, every X error is only counted; ending waits for the server's answers and
// returns how many came, describing the first in `description` (which may be null).
void BeginCatchingX11Errors(void);
int EndCatchingX11Errors(char* description, int descriptionBytes);
// 1 when an X error with this code and resource value was caused by another client: any error
// of a request answering a drag, an atom that does not exist, or a resource outside our
// connection's range; 0 for our own window and our own resources, which stay fatal.
int IsOtherClientsX11Error(unsigned char errorCode, unsigned long resourceId, unsigned long resourceBase,
                           unsigned long resourceMask, unsigned long ownWindow, int answeringDrag);
// The check of drag offers, started and stopped by the error watch.
void CheckX11DragOffers(void);
void StopCheckingX11DragOffers(void);
// The reading of drops in place of SDL's, started and stopped by the check of drag offers once
// its connection is open and before it closes.
void ReadX11Drops(void);
void StopReadingX11Drops(void);
