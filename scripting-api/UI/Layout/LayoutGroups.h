/*
 * Holds the state shared by the layout groups and declares the per-axis steps that a layout pass
 * calls on them. Axis 0 is horizontal and reads the x parts of the vectors, axis 1 is vertical and
 * reads the y parts. A rebuild asks for horizontal input, drives horizontally, then does both for
 * the vertical axis, so the children collected in the first step are in place for the later ones.
 * The inline setters and the change callbacks end in SetDirty, which ties edits to a later pass.
 */
#pragma once
// Layout groups size and place the child rect transforms of their own rect transform: the
// base gathers the children that take part, holds padding and child alignment, and reports the
// group's own totals to its parent; the linear groups lay children end to end along one axis,
// the grid puts them in equal cells.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/UI/Core/UIComponentBase.h"
#include "scripting-api/UI/Layout/LayoutInterfaces.h"

namespace MovraEngine
{
struct RectOffset;
struct RectTransform;
} // namespace MovraEngine

namespace MovraEngine::UI
{
struct UILayoutComponent : UIComponentBase
{
    RectOffset* padding;
    int32_t childAlignment;
    RectTransform* cachedRect;
    // In these three vectors x belongs to the width getters and y to the height getters, so a
    // total stored for one axis leaves the other axis's answers alone.
    Vector2 totalMinSize;
    Vector2 totalPreferredSize;
    Vector2 totalFlexibleSize;
    tressel::List<RectTransform*>* rectChildren;

    void Construct();

    RectOffset* get_padding() { return padding; }
    void set_padding(RectOffset* value);
    int32_t get_childAlignment() { return childAlignment; }
    void set_childAlignment(int32_t value);
    tressel::List<RectTransform*>* get_rectChildren() { return rectChildren; }
    RectTransform* get_rectTransform();
    // The rect transform, raising NullReferenceException when the object has none.
    RectTransform* RequireRectTransform();

    float get_minWidth() { return totalMinSize.x; }
    float get_preferredWidth() { return totalPreferredSize.x; }
    float get_flexibleWidth() { return totalFlexibleSize.x; }
    float get_minHeight() { return totalMinSize.y; }
    float get_preferredHeight() { return totalPreferredSize.y; }
    float get_flexibleHeight() { return totalFlexibleSize.y; }
    int32_t get_sizePriority() { return 0; }

    // Collecting belongs to the horizontal step because it runs first in a rebuild; the derived
    // groups declare their own version under this name, while the vertical step has no base
    // version that collects again.
    void ComputeHorizontalInput() { CollectChildren(); }
    void CollectChildren();
    void SetAxisTotals(int32_t axis, float totalMin, float totalPreferred, float totalFlexible);
    // Picks x for axis 0 and y for any other value, so with totalMinSize (120, 30) axis 0 gives
    // 120 and axis 1 gives 30. There is no range check; callers pass 0 or 1.
    float TotalMin(int32_t axis) { return axis == 0 ? totalMinSize.x : totalMinSize.y; }
    float TotalPreferred(int32_t axis) { return axis == 0 ? totalPreferredSize.x : totalPreferredSize.y; }
    float TotalFlexible(int32_t axis) { return axis == 0 ? totalFlexibleSize.x : totalFlexibleSize.y; }
    float StartOffset(int32_t axis, float requiredWithoutPadding);
    void PlaceChild(RectTransform* child, int32_t axis, float position, float size);
    bool IsRootGroup();
    void SetDirty();
    // The padding's sums and edges; a missing padding counts as zero.
    int32_t PaddingSum(int32_t axis);
    int32_t PaddingStart(int32_t axis);

    void OnEnable();
    void OnDisable();
    void OnDidApplyAnimationProperties() { SetDirty(); }
    void OnRectTransformDimensionsChange();
    void OnTransformChildrenChanged() { SetDirty(); }

    // Backs the simple setters: an equal value returns early and requests nothing, which keeps
    // repeated assignments cheap. T is deduced from both arguments, so field and value must have
    // the same type, and that type needs an equality operator. A float NaN compares unequal even
    // to itself, so storing one marks the group dirty on each call.
    template <class T>
    void SetProperty(T& field, T value)
    {
        if (field == value)
            return;
        // The field changes before SetDirty so that whatever the request sets off already reads
        // the new value.
        field = value;
        SetDirty();
    }
};

// Shared body of the row and column groups. The vertical flag says which way the children are
// stacked, while axis says which dimension is being worked on.
struct LinearLayoutGroup : UILayoutComponent
{
    float spacing;
    bool expandChildWidth;
    bool expandChildHeight;

    void Construct();
    float get_spacing() { return spacing; }
    void set_spacing(float value) { SetProperty(spacing, value); }
    bool get_childForceExpandWidth() { return expandChildWidth; }
    void set_childForceExpandWidth(bool value) { SetProperty(expandChildWidth, value); }
    bool get_childForceExpandHeight() { return expandChildHeight; }
    void set_childForceExpandHeight(bool value) { SetProperty(expandChildHeight, value); }

    // The two arguments together tell the stacking axis from the cross axis: (0, false) and (1,
    // true) run along the stack, (1, false) and (0, true) run across it.
    void ComputeAlongAxis(int32_t axis, bool vertical);
    void PlaceAlongAxis(int32_t axis, bool vertical);
};

struct HorizontalLayoutGroup : LinearLayoutGroup
{
    void Construct();
    void ComputeHorizontalInput();
    void ComputeVerticalInput() { ComputeAlongAxis(1, false); }
    void DriveHorizontal() { PlaceAlongAxis(0, false); }
    void DriveVertical() { PlaceAlongAxis(1, false); }
};

struct VerticalLayoutGroup : LinearLayoutGroup
{
    void Construct();
    void ComputeHorizontalInput();
    void ComputeVerticalInput() { ComputeAlongAxis(1, true); }
    void DriveHorizontal() { PlaceAlongAxis(0, true); }
    void DriveVertical() { PlaceAlongAxis(1, true); }
};

// The numbers combine two choices: 1 stands for right and 2 for lower, so LowerRight is 1 + 2 = 3.
// The value modulo 2 gives the column side and the value divided by 2 gives the row side, a
// pattern that renumbering would break.
enum class GridCorner : int32_t
{
    UpperLeft = 0,
    UpperRight = 1,
    LowerLeft = 2,
    LowerRight = 3,
};
enum class GridAxis : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};
enum class GridConstraint : int32_t
{
    Free = 0,
    FixedColumns = 1,
    FixedRows = 2,
};

struct GridLayoutGroup : UILayoutComponent
{
    GridCorner startCorner;
    GridAxis startAxis;
    Vector2 cellSize;
    Vector2 spacing;
    GridConstraint constraint;
    int32_t fixedCount;

    void Construct();
    GridCorner get_startCorner() { return startCorner; }
    void set_startCorner(GridCorner value) { SetProperty(startCorner, value); }
    GridAxis get_startAxis() { return startAxis; }
    void set_startAxis(GridAxis value) { SetProperty(startAxis, value); }
    Vector2 get_cellSize() { return cellSize; }
    void set_cellSize(Vector2 value);
    Vector2 get_spacing() { return spacing; }
    void set_spacing(Vector2 value);
    GridConstraint get_constraint() { return constraint; }
    void set_constraint(GridConstraint value) { SetProperty(constraint, value); }
    int32_t get_fixedCount() { return fixedCount; }
    // The value is raised to at least 1 before the comparison, so setting 0 or -3 on a group that
    // already holds 1 counts as no change and requests no layout. A direct write to the field
    // bypasses this limit.
    void set_fixedCount(int32_t value) { SetProperty(fixedCount, value < 1 ? 1 : value); }

    void ComputeHorizontalInput();
    void ComputeVerticalInput();
    void DriveHorizontal() { PlaceCells(0); }
    void DriveVertical() { PlaceCells(1); }
    void PlaceCells(int32_t axis);
    // The free constraint's count of cells that fit along an axis: the largest 32-bit count
    // when the cell pitch is 0 or less.
    int32_t CellsThatFit(int32_t axis);
};

namespace detail
{
void LinkLayoutGroups();
}
} // namespace MovraEngine::UI
