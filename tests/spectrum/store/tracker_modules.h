// Tracker modules made by hand for the loader's tests: one sample, a square wave, played once
// on the first row of the one pattern, in each of the four formats game soundtracks use most.
#pragma once

#include <cstdint>
#include <vector>

enum TrackerFormat { TRACKER_MOD, TRACKER_S3M, TRACKER_XM, TRACKER_IT };

std::vector<uint8_t> MakeTrackerModule(TrackerFormat format);
