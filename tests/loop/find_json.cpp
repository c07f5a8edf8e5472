// find --json's output parsed line by line, and the best candidate's frames.
#include "tests/loop/find_json.h"

#include <sstream>

// The `false` turns exceptions off, so malformed text comes back as a discarded value.
nlohmann::json ParseFindJson(const std::string& out) { return nlohmann::json::parse(out, nullptr, false); }

std::vector<nlohmann::json> ParseFindJsonLines(const std::string& out) {
  std::vector<nlohmann::json> objects;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) objects.push_back(ParseFindJson(line));
  return objects;
}

// A discarded value is no array, so failed parses give -1 too. Only the first element is read, and
// a number written as 1.0 does not count as whole.
int64_t ReadBestFrame(const nlohmann::json& candidates, const char* key) {
  if (!candidates.is_array() || candidates.empty() || !candidates[0].is_object()) return -1;
  const nlohmann::json& best = candidates[0];
  auto value = best.find(key);
  return value != best.end() && value->is_number_integer() ? value->get<int64_t>() : -1;
}
