#pragma once
#include <glm/vec3.hpp>
#include <vector>

namespace Pelmor {

/// Hands out the slots of a grid of `y` layers of `row` x `column` cells one by one, for
/// stacking: rows fastest, then columns, then layers. A slot id is (row, layer, column) as
/// floats; (-1, -1, -1) says that no slot is free at or after the cursor.
///
/// The cursor only moves forward: slots freed behind it are found again after Reset. Once the
/// grid is exhausted the cursor rests on the first cell of the top layer.
class QueueStuff {
 public:
  /// Throws std::invalid_argument unless every dimension is at least 1.
  QueueStuff(int row, int column, int y);
  /// (row, column, layers), each truncated towards zero.
  explicit QueueStuff(glm::vec3 rcy);

  /// Takes the first free slot at or after the cursor.
  glm::vec3 Push();
  /// Frees the slot of an id that Push returned (each component truncated towards zero); an id
  /// outside the grid, (-1, -1, -1) included, changes nothing.
  void Remove(glm::vec3 id);
  /// Frees the slot at row `r`, column `c`, layer `y`; outside the grid nothing changes.
  void Remove(int r, int c, int y);
  /// Puts the cursor back on the first cell; taken slots stay taken.
  void Reset();
  bool IsFull() const { return taken_ == array.size(); }

 private:
  size_t Cell(int layer, int row, int column) const;
  /// Moves the cursor to the next cell; false once the grid is exhausted.
  bool IndexUpdate();

  int _rowMax;
  int _columnMax;
  int _yMax;
  int _row = 0;
  int _column = 0;
  int _y = 0;
  /// [layer][row][column], 0 free, 1 taken.
  std::vector<int> array;
  size_t taken_ = 0;
};

}  // namespace Pelmor
