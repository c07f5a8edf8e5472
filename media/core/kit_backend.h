// The contract between the platform-neutral core and a backend: the short fixed list of
// functions every backend supplies. Backends only fill the core's state through its headers.
#pragma once

// Opens the backend's window (or its stand-in) after the core has made its state ready: 0 or -1.
int StartBackend(void);
// Closes whatever StartBackend opened; safe to call after a failed start.
void StopBackend(void);
// Turns every waiting platform event into the core's input state and drop queue.
void PumpBackendEvents(void);
// Brings the input state up to the moment of the call; window events wait for the next pump.
void RefreshBackendInput(void);
// Shows the back buffer (its changed rows) and waits for the display's next refresh.
int PresentBackendFrame(void);
// Blocks the calling thread for at least `ms` milliseconds of the backend's time.
void WaitBackendMilliseconds(int ms);
