/*
 * Turns floor quads and obstacle footprints into the bytes of a single Detour tile, using Recast.
 * Floors become triangles, then voxels, then regions, contours and polygons; obstacles are cut out
 * at the voxel stage. Bad input and failed steps throw NavBuildError, while input that leaves
 * nothing to walk on gives an empty NavTileData. Recast's intermediate objects sit in owning
 * handles, so an exception at any step frees them.
 */
#include "engine/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <utility>

namespace engine {

// Each test is written as a negated "in range", so NaN, which fails every comparison, is rejected
// too. The first bad value ends the check.
Result<void> NavBuildSettings::Check() const {
  auto outside = [](const char* name, float value, const char* limit) {
    std::ostringstream s;
    s << name << " " << value << " is outside " << limit;
    return Failure{s.str()};
  };
  if (!(cellSize >= 0.02f && cellSize <= 2.0f)) return outside("cellSize", cellSize, "0.02 .. 2");
  if (!(cellHeight >= 0.01f && cellHeight <= 1.0f)) return outside("cellHeight", cellHeight, "0.01 .. 1");
  if (!(agentRadius >= 0.0f && agentRadius <= 100.0f)) return outside("agentRadius", agentRadius, "0 .. 100");
  if (!(agentHeight > 0.0f && agentHeight <= 100.0f)) return outside("agentHeight", agentHeight, "(0 .. 100]");
  if (!(maxClimb >= 0.0f && maxClimb <= 100.0f)) return outside("maxClimb", maxClimb, "0 .. 100");
  if (!(maxSlope >= 0.0f && maxSlope <= 89.0f)) return outside("maxSlope", maxSlope, "0 .. 89");
  if (!(moveThreshold >= 0.0f)) return outside("moveThreshold", moveThreshold, ">= 0");
  if (!(placementDistance > 0.0f)) return outside("placementDistance", placementDistance, "> 0");
  return {};
}

NavTileData::~NavTileData() {
  // The block comes from Detour's allocator, so it must go back through dtFree, not delete.
  if (data_) dtFree(data_);
}

// Emptying the source keeps two destructors from freeing the same block.
NavTileData::NavTileData(NavTileData&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

NavTileData& NavTileData::operator=(NavTileData&& other) noexcept {
  // Moving an object onto itself would otherwise free the block and then keep the pointer to it.
  if (this != &other) {
    if (data_) dtFree(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

// Ownership passes to the caller, who must read the size beforehand because it is reset here.
unsigned char* NavTileData::Release() {
  size_ = 0;
  return std::exchange(data_, nullptr);
}

namespace {

// Recast reports failures through its context; keep the last error for the exception text.
class ErrorContext : public rcContext {
 public:
  ErrorContext() : rcContext(true) {}
  std::string lastError;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    // Each error replaces the one before, and warnings and progress messages are ignored.
    if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<size_t>(std::max(len, 0)));
  }
};

template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield = std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Recast's area 0 is "unwalkable", so our area i is Recast area i + 1.
unsigned char RecastArea(int area) { return static_cast<unsigned char>(area + 1); }

// Throws with the step's name and, if Recast logged an error, its text.
void Check(bool ok, const ErrorContext& ctx, const char* step) {
  if (ok) return;
  std::string text = std::string("navigation build failed at ") + step;
  if (!ctx.lastError.empty()) text += ": " + ctx.lastError;
  throw NavBuildError(text);
}

}  // namespace

// Returns the hull counter-clockwise in the x, y plane, without repeating the first point. Points
// along an edge are dropped: (0,0), (1,0), (2,0), (2,2) gives (0,0), (2,0), (2,2). Fewer than
// three distinct points come back as they are, and points all on one line shrink to its two ends,
// so callers must expect results that enclose no area.
std::vector<glm::vec2> NavMeshBuilder::ConvexHull(std::vector<glm::vec2> points) {
  std::sort(points.begin(), points.end(),
            [](const glm::vec2& a, const glm::vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // std::unique removes only neighbouring duplicates, so it depends on the sort above.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() < 3) return points;
  auto cross = [](const glm::vec2& o, const glm::vec2& a, const glm::vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  // Andrew's monotone chain.
  std::vector<glm::vec2> hull(points.size() * 2);
  size_t k = 0;
  for (const glm::vec2& p : points) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  // The way back starts at the last point but one, since the last already ends the lower chain.
  // `lower` stops this pass from popping points of that chain.
  for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The second pass ends on the starting point again, so the final entry is dropped.
  hull.resize(k - 1);
  return hull;
}

NavTileData NavMeshBuilder::Build(const NavBuildInput& input) {
  const NavBuildSettings& s = input.settings;
  // This must come first, because the cell sizes are divisors further down.
  if (Result<void> checked = s.Check(); !checked) throw NavBuildError("navigation settings: " + checked.Error());

  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  // Comparing cosines avoids an acos per floor: at a 45 degree limit the bound is about 0.707, and
  // a floor tilted by 30 degrees has 0.866 and passes.
  const float walkableCos = std::cos(glm::radians(s.maxSlope));
  for (const NavFloorQuad& floor : input.floors) {
    if (floor.area < 0 || floor.area >= MaxAreas)
      throw NavBuildError("navigation floor area " + std::to_string(floor.area) + " is outside 0 .. " +
                          std::to_string(MaxAreas - 1));
    const int base = static_cast<int>(verts.size() / 3);
    for (const glm::vec3& c : floor.corners) verts.insert(verts.end(), {c.x, c.y, c.z});
    const glm::vec3 normal = glm::cross(floor.corners[1] - floor.corners[0], floor.corners[2] - floor.corners[0]);
    // A quad whose first three corners lie on a line has length 0; the walkable test checks that
    // before dividing. Taking the absolute y makes the winding irrelevant.
    const float length = glm::length(normal);
    // A face too steep to walk still takes part: it is solid ground under other spans.
    const bool walkable = length > 0 && std::abs(normal.y) / length >= walkableCos;
    const unsigned char area = walkable ? RecastArea(floor.area) : RC_NULL_AREA;
    // Two triangles share the diagonal from corner 0 to corner 2, which requires the corners to be
    // in order around the face.
    tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    // One entry per triangle: the size of `areas` is later passed to Recast as the triangle count.
    areas.insert(areas.end(), {area, area});
  }
  if (tris.empty()) return {};

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  // Rounding goes to the cautious side: clearance and radius up, climb down. With the defaults,
  // 2.0 / 0.05 gives 40 cells of height, 0.3 / 0.05 gives 6 of climb, and 0.25 / 0.1 = 2.5 becomes
  // 3 of radius. The small subtraction keeps a quotient that float error lifts just above a whole
  // number from costing an extra cell.
  cfg.walkableHeight = std::max(1, static_cast<int>(std::ceil(s.agentHeight / cfg.ch)));
  cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs - 1e-4f));
  // 12 m expressed in cells, 120 at the default cell size.
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Both region sizes count cells, so the real area grows with the square of cellSize: at 0.1 m, 8
  // cells are 0.08 m² and 400 cells are 4 m².
  cfg.minRegionArea = 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(verts.data(), static_cast<int>(verts.size() / 3), cfg.bmin, cfg.bmax);
  // Room above the highest floor for the spans' open space, and one cell around the edges.
  for (int axis : {0, 2}) {
    cfg.bmin[axis] -= cfg.cs;
    cfg.bmax[axis] += cfg.cs;
  }
  cfg.bmin[1] -= cfg.ch * 2;
  cfg.bmax[1] += s.agentHeight + cfg.ch * 2;
  // Measured in double before Recast turns the span into int cells: a floor scaled to 1e38
  // would overflow that conversion.
  const double spanX = (static_cast<double>(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs;
  const double spanZ = (static_cast<double>(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs;
  // The negated comparison also stops a NaN span, which would pass a plain "greater than" test.
  if (!(spanX * spanZ <= static_cast<double>(MaxCells)))
    throw NavBuildError("the walkable floors span " + std::to_string(spanX) + " x " + std::to_string(spanZ) +
                        " cells, more than " + std::to_string(MaxCells) + "; use a larger cellSize");
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // Recast rounds each side to whole cells, which can push the product just over a limit the
  // unrounded spans met.
  if (static_cast<long>(cfg.width) * cfg.height > MaxCells)
    throw NavBuildError("the walkable floors span " + std::to_string(cfg.width) + " x " +
                        std::to_string(cfg.height) + " cells, more than " + std::to_string(MaxCells) +
                        "; use a larger cellSize");
  // Recast packs span heights into narrow bit fields, so the vertical range, including the
  // headroom added above, must fit.
  if ((cfg.bmax[1] - cfg.bmin[1]) / cfg.ch >= RC_SPAN_MAX_HEIGHT)
    throw NavBuildError("the walkable floors span too much height for cellHeight " + std::to_string(cfg.ch));

  ErrorContext ctx;
  Heightfield solid(rcAllocHeightfield());
  Check(solid && rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch), ctx,
        "heightfield");
  Check(rcRasterizeTriangles(&ctx, verts.data(), static_cast<int>(verts.size() / 3), tris.data(), areas.data(),
                             static_cast<int>(areas.size()), *solid, cfg.walkableClimb),
        ctx, "rasterisation");
  // The order matters. The first filter can make a span walkable when it is a small step above a
  // walkable one; run after the other two, it could bring back spans they had ruled out for ledges
  // or low ceilings.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  CompactHeightfield chf(rcAllocCompactHeightfield());
  Check(chf && rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf), ctx,
        "compact heightfield");
  // The compact field replaces the solid one, so its memory is released before the remaining
  // steps.
  solid.reset();

  // Before erosion, so the radius keeps agents off holes as it keeps them off edges. A floor
  // counts as covered when the obstacle reaches into the agent's height above it.
  for (const NavObstacleVolume& obstacle : input.obstacles) {
    // Fewer than three points enclose no area.
    if (obstacle.footprint.size() < 3) continue;
    std::vector<float> poly;
    for (const glm::vec2& p : obstacle.footprint) poly.insert(poly.end(), {p.x, obstacle.minY, p.y});
    // Starting one agent height below the obstacle catches floors without enough clearance. For an
    // agent 2 m tall and a floor at 0, an obstacle with its bottom at 1.5 marks from -0.5 up and
    // blocks the floor; one at 2.5 marks from 0.5 and leaves it walkable.
    rcMarkConvexPolyArea(&ctx, poly.data(), static_cast<int>(obstacle.footprint.size()), obstacle.minY - s.agentHeight,
                         obstacle.maxY, RC_NULL_AREA, *chf);
  }
  if (cfg.walkableRadius > 0) Check(rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf), ctx, "erosion");
  // The region step reads these distances, so they must be computed after the last change to the
  // walkable area.
  Check(rcBuildDistanceField(&ctx, *chf), ctx, "distance field");
  Check(rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea), ctx, "regions");

  ContourSet contours(rcAllocContourSet());
  Check(contours && rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours), ctx,
        "contours");
  // Obstacles and erosion may have removed all the floor; that is a valid empty result, not a
  // failure.
  if (contours->nconts == 0) return {};
  PolyMesh mesh(rcAllocPolyMesh());
  Check(mesh && rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *mesh), ctx, "polygon mesh");
  if (mesh->npolys == 0) return {};
  // Detour's vertex indices are 16 bits wide. Testing here gives a clearer message than the failed
  // tile step would.
  if (mesh->nverts >= 0xffff) throw NavBuildError("the navigation surface has too many vertices for one tile");
  PolyMeshDetail detail(rcAllocPolyMeshDetail());
  Check(detail && rcBuildPolyMeshDetail(&ctx, *mesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail),
        ctx, "detail mesh");

  std::vector<unsigned char> polyAreas(static_cast<size_t>(mesh->npolys));
  std::vector<unsigned short> polyFlags(static_cast<size_t>(mesh->npolys));
  for (int i = 0; i < mesh->npolys; ++i) {
    // Undoes the shift made by RecastArea: Recast area 3 becomes area 2 with flag 1 << 2 = 4.
    // Flags have 16 bits, so areas must stay below 16. An unwalkable polygon gets no flag, so a
    // filter that asks for any flag skips it.
    const int area = mesh->areas[i] == RC_NULL_AREA ? 0 : mesh->areas[i] - 1;
    polyAreas[static_cast<size_t>(i)] = static_cast<unsigned char>(area);
    polyFlags[static_cast<size_t>(i)] = mesh->areas[i] == RC_NULL_AREA ? 0 : static_cast<unsigned short>(1u << area);
  }

  dtNavMeshCreateParams params{};
  // These pointers borrow from the meshes and vectors above, which must outlive the
  // dtCreateNavMeshData call.
  params.verts = mesh->verts;
  params.vertCount = mesh->nverts;
  params.polys = mesh->polys;
  params.polyAreas = polyAreas.data();
  params.polyFlags = polyFlags.data();
  params.polyCount = mesh->npolys;
  params.nvp = mesh->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  // Detour takes these three in metres, unlike the cell counts in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.maxClimb;
  rcVcopy(params.bmin, mesh->bmin);
  rcVcopy(params.bmax, mesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) throw NavBuildError("navigation build failed at tile data");
  // Detour has copied everything into one block of its own, which the returned object now owns.
  return NavTileData(data, size);
}

}  // namespace engine
