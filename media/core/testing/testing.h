// What tests read of the media core: its counters. Linked by tests only, through
// tamsurel_media_core_testing.
#pragma once

#include "media/core/internal/core_counters.h"

MediaCoreCounters GetMediaCoreCounters(void);
