// find --json's output read as JSON by a JSON library: one file's array of candidates, or the
// objects that several files give, one a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One file's output: its candidates, best first; a discarded value where it is no JSON.
nlohmann::json ParseFindJson(const std::string& out);
// Several files' output: each line parsed likewise.
std::vector<nlohmann::json> ParseFindJsonLines(const std::string& out);
// The whole number `key` ("start_frame", "end_frame") of the best of `candidates`, or -1 where
// there is no such candidate.
int64_t ReadBestFrame(const nlohmann::json& candidates, const char* key);
