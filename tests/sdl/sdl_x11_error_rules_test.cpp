// Which X errors the window's connection lives through: another client's doing (what SDL sent
// in answer to a drag, an atom that does not exist, another client's resource) and which stay
// fatal (our window, our other resources, errors that name nothing of another client's).
#include <gtest/gtest.h>

#include "media/sdl/internal/sdl_backend.h"
// Last: its None macro would break the gtest headers.
#include <X11/X.h>

TEST(SdlX11ErrorRules, OtherClientsErrorsAreToldFromOurs) {
  const unsigned long base = 0x2600000, mask = 0x1FFFFF, ownWindow = base + 2;
  const unsigned long ours = base + 0x1234, theirs = 0x3200007;
  struct Case {
    const char* Name;
    unsigned char Code;
    unsigned long Resource;
    int AnsweringDrag;
    int OtherClients;
  } cases[] = {
      {"another client's window", BadWindow, theirs, 0, 1},
      {"another client's drawable, pixmap, GC", BadDrawable, theirs, 0, 1},
      {"no window at all (None)", BadWindow, 0, 0, 1},
      {"an atom that does not exist", BadAtom, 0x1FFFFFF0, 0, 1},
      {"an atom whose value lies in our range", BadAtom, ours, 0, 1},
      {"our window", BadWindow, ownWindow, 0, 0},
      {"our window, while answering a drag", BadWindow, ownWindow, 1, 0},
      {"our drawable, while answering a drag", BadDrawable, ownWindow, 1, 0},
      {"another resource of ours", BadPixmap, ours, 0, 0},
      {"an id of our range named by a drag", BadWindow, ours, 1, 1},
      {"a bad value while answering a drag", BadValue, 7, 1, 1},
      {"a mismatch while answering a drag", BadMatch, 0, 1, 1},
      {"a bad value of ours", BadValue, 7, 0, 0},
      {"a mismatch of ours", BadMatch, 0, 0, 0},
      {"no memory in the server", BadAlloc, 0, 0, 0},
      {"a bad id of our making", BadIDChoice, ours, 0, 0},
      {"a request the server does not know", BadRequest, 0, 0, 0},
      {"an extension's error", 160, theirs, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsOtherClientsX11Error(c.Code, c.Resource, base, mask, ownWindow, c.AnsweringDrag),
              c.OtherClients)
        << c.Name;
}
