/*
 * Cuts the files of every set out of one long pseudo-random buffer, so a file is just a set, an
 * index and a slice. corpus builds the buffer once, on first use; file_bytes takes the slices and
 * set_items hashes them into download items. The manifest functions carry such items between
 * processes as text.
 */
#include "bench/download/corpus.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "core/net/digest.h"

namespace bench {

namespace {

constexpr std::size_t kSmallStride = 4096;
constexpr std::size_t kLargeStride = 65536;

// The distance between the starts of neighbouring files. It is shorter than most files, so slices
// overlap and keep the buffer small, yet each index starts elsewhere. The mixed set has a size of
// 0 and so takes the small stride.
std::size_t stride(const FileSet& set) {
  return set.size >= (1u << 20) ? kLargeStride : kSmallStride;
}

std::size_t largest_size(const FileSet& set) {
  return set.sizes.empty() ? set.size : *std::max_element(set.sizes.begin(), set.sizes.end());
}

FileSet make_asset_mix() {
  const auto index_file =
      std::filesystem::path(VANTOREL_REAL_FIXTURES_DIR) / "vendor/asset-index-legacy.json";
  std::ifstream in(index_file);
  if (!in) throw std::runtime_error("cannot read " + index_file.string());
  const auto objects = nlohmann::json::parse(in).at("objects");
  std::vector<std::size_t> one_index;
  for (const auto& object : objects) one_index.push_back(object.at("size").get<std::size_t>());
  FileSet set{"mix", 4000, 0};
  for (std::size_t i = 0; i < set.count; ++i) set.sizes.push_back(one_index[i % one_index.size()]);
  return set;
}

std::string make_corpus() {
  std::size_t length = 0;
  // A set read through file_bytes must be covered by this length, or its last slices come out
  // short. For the large set that is 20 MiB plus 20 x 64 KiB.
  for (const FileSet* set : {&kSmallFiles, &kManyFiles, &kLargeFiles, &asset_mix_files()})
    length = std::max(length, largest_size(*set) + set->count * stride(*set));
  std::string bytes(length, '\0');
  std::uint64_t x = 0x9e3779b97f4a7c15ull;
  // The fixed seed gives the same bytes in every process. If the length is no multiple of eight,
  // the last few bytes stay zero.
  for (std::size_t i = 0; i + 8 <= length; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(bytes.data() + i, &x, 8);
  }
  return bytes;
}

}  // namespace

std::uint64_t FileSet::total_bytes() const {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < count; ++i) total += size_of(i);
  return total;
}

const FileSet& asset_mix_files() {
  static const FileSet set = make_asset_mix();
  return set;
}

std::string_view corpus() {
  static const std::string bytes = make_corpus();
  return bytes;
}

std::string_view file_bytes(const FileSet& set, std::size_t index) {
  return corpus().substr(index * stride(set), set.size_of(index));
}

std::string file_address(const FileSet& set, std::size_t index) {
  return "/" + set.name + "/" + std::to_string(index);
}

std::vector<launcher_core::DownloadItem> set_items(const FileSet& set, const std::string& base,
                                                   const std::filesystem::path& dest, Layout layout) {
  std::vector<launcher_core::DownloadItem> items;
  for (std::size_t i = 0; i < set.count; ++i) {
    auto hasher = launcher_core::hasher_for_hex(40);
    hasher->update(file_bytes(set, i));
    static constexpr char kHex[] = "0123456789abcdef";
    // The two lowest hexadecimal digits of the index name the folder: file 1000 is 0x3e8 and goes
    // to "e8".
    const std::filesystem::path folder =
        layout == Layout::OneFolder ? dest : dest / std::string{kHex[(i >> 4) & 15], kHex[i & 15]};
    items.push_back(
        {set.size_of(i), base + file_address(set, i), folder / std::to_string(i), hasher->finish_hex()});
  }
  return items;
}

void write_manifest(const std::filesystem::path& file,
                    const std::vector<launcher_core::DownloadItem>& items) {
  std::ofstream out(file, std::ios::trunc);
  for (const auto& item : items) {
    out << item.size.value_or(0) << '\t' << item.hash << '\t' << item.url << '\t' << item.path << '\n';
  }
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<launcher_core::DownloadItem> read_manifest(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<launcher_core::DownloadItem> items;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string size, hash, url, path;
    std::getline(fields, size, '\t');
    std::getline(fields, hash, '\t');
    std::getline(fields, url, '\t');
    // The path takes the rest of the line, so a tab inside it survives; a tab in an earlier field
    // would shift the ones after it.
    std::getline(fields, path);
    items.push_back({std::stoull(size), url, path, hash});
  }
  return items;
}

}  // namespace bench
