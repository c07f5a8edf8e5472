// The scan-code map of the SDL backend: the keys the program tests, and a full keyboard's
// keys each reaching a code of its own.
#include <gtest/gtest.h>

#include <map>

#include "media/media.h"
#include "media/sdl/internal/sdl_keymap.h"

TEST(SdlKeyMap, KeysTheProgramTestsHaveTheirScanCodes) {
  const struct {
    SDL_Scancode Sdl;
    int Code;
  } keys[] = {
      {SDL_SCANCODE_ESCAPE, MEDIA_KEY_ESCAPE},
      {SDL_SCANCODE_LSHIFT, MEDIA_KEY_LSHIFT},
      {SDL_SCANCODE_RSHIFT, MEDIA_KEY_RSHIFT},
      {SDL_SCANCODE_CAPSLOCK, MEDIA_KEY_CAPSLOCK},
      {SDL_SCANCODE_INTERNATIONAL2, MEDIA_KEY_KANA},
      {SDL_SCANCODE_LANG5, MEDIA_KEY_KANJI},
      {SDL_SCANCODE_F10, 68},
      {SDL_SCANCODE_SPACE, 57},
      {SDL_SCANCODE_A, 30},
      {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_RETURN, 28},
      {SDL_SCANCODE_KP_ENTER, 156},
      {SDL_SCANCODE_RCTRL, 157},
      {SDL_SCANCODE_RALT, 184},
      {SDL_SCANCODE_UP, 200},
      {SDL_SCANCODE_DELETE, 211},
      {SDL_SCANCODE_F12, 88},
      {SDL_SCANCODE_INTERNATIONAL4, 121} /* henkan */,
      {SDL_SCANCODE_INTERNATIONAL5, 123} /* muhenkan */,
      {SDL_SCANCODE_INTERNATIONAL3, 125} /* yen */,
      {SDL_SCANCODE_INTERNATIONAL1, 115} /* ro */,
  };
  for (const auto& key : keys)
    EXPECT_EQ(MapScancodeToKeyCode(key.Sdl), key.Code) << SDL_GetScancodeName(key.Sdl);
  EXPECT_EQ(MapScancodeToKeyCode(SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(MapScancodeToKeyCode(-3), 0);
  EXPECT_EQ(MapScancodeToKeyCode(SDL_NUM_SCANCODES), 0);
}

// The key left of 1 is the Kanji key where the layout gives it no character (Japanese
// Hankaku/Zenkaku), and the grave-accent key everywhere else.
TEST(SdlKeyMap, KeyLeftOfOneFollowsTheLayout) {
  EXPECT_EQ(MapScancodeInLayout(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE), 0x29);
  EXPECT_EQ(MapScancodeInLayout(SDL_SCANCODE_GRAVE, '^'), 0x29);
  EXPECT_EQ(MapScancodeInLayout(SDL_SCANCODE_GRAVE, SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_GRAVE)),
            MEDIA_KEY_KANJI);
  EXPECT_EQ(MapScancodeInLayout(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK), MEDIA_KEY_CAPSLOCK);
  EXPECT_EQ(MapScancodeInLayout(SDL_SCANCODE_A, 'q'), 30);
}

// Every key of a 104-key board plus the Japanese keys of a 109-key board has a code, and no
// two distinct keys share one (so the program can tell them apart).
TEST(SdlKeyMap, AFullKeyboardMapsToDistinctCodes) {
  std::map<int, SDL_Scancode> seen;
  int mapped = 0;
  for (int scancode = SDL_SCANCODE_A; scancode <= SDL_SCANCODE_RGUI; ++scancode) {
    bool standard = (scancode <= SDL_SCANCODE_KP_PERIOD) || scancode == SDL_SCANCODE_APPLICATION ||
                    (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
                    (scancode >= SDL_SCANCODE_INTERNATIONAL1 && scancode <= SDL_SCANCODE_INTERNATIONAL5);
    if (!standard) continue;
    int code = MapScancodeToKeyCode(scancode);
    EXPECT_GT(code, 0) << SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    if (code == 0) continue;
    ++mapped;
    // The non-US hash key sits where the backslash key does on a US board.
    if (scancode == SDL_SCANCODE_NONUSHASH) continue;
    auto [place, fresh] = seen.emplace(code, static_cast<SDL_Scancode>(scancode));
    EXPECT_TRUE(fresh) << SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)) << " and "
                       << SDL_GetScancodeName(place->second) << " share " << code;
  }
  EXPECT_GE(mapped, 109);
}
