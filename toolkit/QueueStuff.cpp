/*
 * Walks a cursor over a flat array of taken flags and hands out the first free cell it meets. Push
 * leaves the cursor on the cell it marks, so the next Push moves on through IndexUpdate. Remove
 * clears a flag without moving the cursor, and Reset moves the cursor without clearing flags.
 */
#include "toolkit/QueueStuff.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace Pelmor {
namespace {

// Truncation towards zero; values beyond int (and NaN) give nothing usable.
bool Truncate(float value, int& out) {
  // Negated so that NaN, which fails any less-than test, is refused as well.
  if (!(std::fabs(value) < 2147483520.0f)) return false;
  out = static_cast<int>(value);
  return true;
}

int Dimension(float value) {
  int out = 0;
  if (!Truncate(value, out)) out = 0;
  return out;
}

}  // namespace

QueueStuff::QueueStuff(int row, int column, int y) : _rowMax(row), _columnMax(column), _yMax(y) {
  if (row < 1 || column < 1 || y < 1)
    throw std::invalid_argument("QueueStuff needs at least 1 row, column and layer, got " + std::to_string(row) +
                                " x " + std::to_string(column) + " x " + std::to_string(y));
  const unsigned long long cells = 1ull * unsigned(row) * unsigned(column) * unsigned(y);
  if (cells > std::numeric_limits<unsigned>::max())
    throw std::invalid_argument("QueueStuff of " + std::to_string(cells) + " cells is too large");
  array.assign(size_t(cells), 0);
}

QueueStuff::QueueStuff(glm::vec3 rcy) : QueueStuff(Dimension(rcy.x), Dimension(rcy.y), Dimension(rcy.z)) {}

size_t QueueStuff::Cell(int layer, int row, int column) const {
  // With 2 rows and 3 columns, layer 1, row 1, column 2 gives (1 * 2 + 1) * 3 + 2 = 11.
  return (size_t(layer) * size_t(_rowMax) + size_t(row)) * size_t(_columnMax) + size_t(column);
}

bool QueueStuff::IndexUpdate() {
  if (++_row < _rowMax) return true;
  _row = 0;
  if (++_column < _columnMax) return true;
  _column = 0;
  if (++_y < _yMax) return true;
  // Keeps the cursor a valid index, so a later Push can still find slots freed in the top layer.
  _y = _yMax - 1;
  return false;
}

glm::vec3 QueueStuff::Push() {
  while (array[Cell(_y, _row, _column)] > 0)
    if (!IndexUpdate()) return glm::vec3(-1);
  array[Cell(_y, _row, _column)] = 1;
  ++taken_;
  return glm::vec3(float(_row), float(_y), float(_column));
}

void QueueStuff::Remove(glm::vec3 id) {
  int r = 0, y = 0, c = 0;
  if (Truncate(id.x, r) && Truncate(id.y, y) && Truncate(id.z, c)) Remove(r, c, y);
}

void QueueStuff::Remove(int r, int c, int y) {
  if (r < 0 || r >= _rowMax || c < 0 || c >= _columnMax || y < 0 || y >= _yMax) return;
  int& cell = array[Cell(y, r, c)];
  // Only a taken cell lowers the count, so freeing a slot twice does not upset IsFull.
  if (cell > 0) --taken_;
  cell = 0;
}

void QueueStuff::Reset() {
  _row = 0;
  _column = 0;
  _y = 0;
}

}  // namespace Pelmor
