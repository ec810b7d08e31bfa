/*
 * Compares two texts line by line and writes the differences as unified-diff hunks. UnifiedDiff
 * sets aside the lines both texts share at the start and end, has MiddleEdits align what is left,
 * and joins the three parts into one edit list, which it then cuts into hunks. The lines are views
 * into the caller's texts, so no text is copied until the output string is built.
 */
#include "app/TextDiff.h"

#include <algorithm>
#include <vector>

namespace herd {
namespace {

// A newline ends a line and is not part of it: "a\n\nb\n" gives "a", "" and "b", and an empty text
// gives no lines.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

struct Edit {
  char kind;  // ' ', '-', '+'
  std::string_view line;
};

/// Longest-common-subsequence edits of the changed middle; a middle too big for the table is
/// shown as all removed, then all added.
std::vector<Edit> MiddleEdits(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::vector<Edit> edits;
  const size_t n = a.size(), m = b.size();
  // The table needs about n * m ints, near 100 MB at this limit with 4-byte ints.
  if (n * m > 25'000'000) {
    for (auto l : a) edits.push_back({'-', l});
    for (auto l : b) edits.push_back({'+', l});
    return edits;
  }
  // lcs[i][j] is the length of the longest common subsequence of a from i on and b from j on. The
  // extra row and column stay 0 for a side that has run out; filling backwards has the needed
  // neighbours ready.
  std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;) lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  size_t i = 0, j = 0;
  // Ties go to removal, so a replaced line comes out as '-' before '+'. The j == m test has to
  // precede the table lookup, which would otherwise read past the row.
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      edits.push_back({' ', a[i++]});
      ++j;
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      edits.push_back({'-', a[i++]});
    } else {
      edits.push_back({'+', b[j++]});
    }
  }
  return edits;
}

}  // namespace

std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view beforeName,
                        std::string_view afterName, int context) {
  if (before == after) return {};
  const auto a = Lines(before), b = Lines(after);
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  // Counting only lines beyond head keeps the two parts from overlapping: for "x" against "x\nx"
  // head is 1 and tail stays 0, leaving one added line.
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;

  std::vector<Edit> edits;
  for (size_t i = 0; i < head; ++i) edits.push_back({' ', a[i]});
  const auto middle = MiddleEdits({a.begin() + head, a.end() - tail}, {b.begin() + head, b.end() - tail});
  edits.insert(edits.end(), middle.begin(), middle.end());
  for (size_t i = a.size() - tail; i < a.size(); ++i) edits.push_back({' ', a[i]});

  std::string out = "--- " + std::string(beforeName) + "\n+++ " + std::string(afterName) + "\n";
  const size_t count = edits.size();
  size_t k = 0;
  size_t lineA = 1, lineB = 1;  // numbers of edits[k]'s lines
  while (k < count) {
    size_t change = k;
    while (change < count && edits[change].kind == ' ') ++change;
    if (change == count) break;
    const size_t skip = change - k > static_cast<size_t>(context) ? change - k - context : 0;
    lineA += skip;
    lineB += skip;
    size_t start = k + skip, end = change;
    // Grow the hunk while the next change is within two contexts.
    for (;;) {
      while (end < count && edits[end].kind != ' ') ++end;
      size_t same = end;
      while (same < count && edits[same].kind == ' ') ++same;
      // With context 3, up to six unchanged lines between two changes keep them in one hunk; at
      // seven the hunk closes after three.
      if (same < count && same - end <= static_cast<size_t>(2 * context)) {
        end = same;
        continue;
      }
      end = std::min(same, end + context);
      break;
    }
    size_t lenA = 0, lenB = 0;
    for (size_t e = start; e < end; ++e) {
      if (edits[e].kind != '+') ++lenA;
      if (edits[e].kind != '-') ++lenB;
    }
    // An empty range names the line before it, as the unified format has it: adding one line to an
    // empty text gives "@@ -0,0 +1,1 @@".
    out += "@@ -" + std::to_string(lenA ? lineA : lineA - 1) + "," + std::to_string(lenA) + " +" +
           std::to_string(lenB ? lineB : lineB - 1) + "," + std::to_string(lenB) + " @@\n";
    for (size_t e = start; e < end; ++e) out += std::string(1, edits[e].kind) + std::string(edits[e].line) + "\n";
    lineA += lenA;
    lineB += lenB;
    k = end;
  }
  return out;
}

}  // namespace herd
