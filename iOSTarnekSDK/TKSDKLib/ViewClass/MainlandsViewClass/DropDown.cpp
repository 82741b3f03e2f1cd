/*
 * Draws a combo box whose rows are cells laid by hand over an empty-text table. Opening and
 * closing both flip m_ShowList, then animate two frames together: the whole view's and the
 * table's. Since the cells do not follow the table by themselves, layoutCells has to run after
 * each scroll, reload or resize. The names come from m_TableArray, which the owner replaces and
 * then shows with refreshList. A chosen row goes to the text field first and to the delegate after
 * that, while a tap on a delete button changes nothing here and is only passed on.
 */
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/DropDown.h"

#include <algorithm>

#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkViewKit.h"

namespace TKSDKLib
{
namespace
{
// The table of the list: a drag moves the rows, and the cells laid over them follow.
class DropDownTable : public UITableView
{
public:
    DropDownTable(const CGRect& frame, DropDown* owner) : UITableView(frame), m_Owner(owner) {}
    void touchMovedBy(double dx, double dy) override
    {
        // The base class moves the content offset first; layoutCells reads that offset, so the
        // other order would leave the cells one step behind the drag.
        UITableView::touchMovedBy(dx, dy);
        m_Owner->layoutCells();
    }

private:
    DropDown* m_Owner;
};

// The platform's default duration of a view animation.
constexpr double kResizeSeconds = 0.2;

CGRect WithHeight(CGRect frame, double height)
{
    frame.size.height = height;
    return frame;
}
} // namespace

UserItemViewCell::UserItemViewCell(int w, int h) : UIView(CGRectMake(0, 0, w, h))
{
    // The button is a square of h - 10 points. For a row of 260 by 35 it starts at x = 223 and
    // ends at 248.
    m_DelBtn = SdkViews::Make<UIButton>(CGRectMake(w - 2 - h, 5, h - 10, h - 10));
    m_DelBtn->setImageNames("icon-close", "icon-close");
    addSubview(m_DelBtn);
    m_Icon = SdkViews::Make<UIImageView>(CGRectMake(5, 3, 25, 25));
    m_Icon->setImageName("tksdk_new_account");
    addSubview(m_Icon);
    m_Name = SdkViews::Make<UILabel>(CGRectMake(42, 3, 180, 26));
    m_Name->setFontSize(16.0);
    addSubview(m_Name);
}

UIView* UserItemViewCell::hitTest(const CGPoint& point)
{
    // A touch on the icon or the name yields null, so it falls through to the table and selects
    // the row.
    UIView* hit = UIView::hitTest(point);
    return hit == m_DelBtn ? hit : nullptr;
}

DropDown::DropDown(const CGRect& frame)
{
    const double w = frame.size.width;
    // Fractions are cut and anything below 30 is raised: 44.7 gives 44, 20 gives 30. The folded
    // height, the table's position and the arrow's size all derive from this value.
    m_Height = frame.size.height < 30.0 ? 30 : int(frame.size.height);
    setFrame(CGRectMake(frame.origin.x, frame.origin.y, w, m_Height));
    setCornerRadius(5.0);

    // The table starts one gap below the face with height 0; dropdown() gives it its height.
    m_Tv = SdkViews::Make<DropDownTable>(CGRectMake(0, m_Height + m_Gap, w, 0), this);
    m_Tv->setBackgroundColor(UIColor{1.0f, 1.0f, 1.0f, 1.0f});
    m_Tv->setRowHeight(kRowHeight);
    m_Tv->setCornerRadius(4.0);
    m_Tv->numberOfRows = [this] { return numberOfRows(); };
    // The cells draw the names; the table draws the rows' separators.
    m_Tv->textForRow = [](int) { return std::string(); };
    m_Tv->onSelect = [this](UITableView&, int row) { didSelectRow(row); };
    m_Tv->setHidden(true);
    addSubview(m_Tv);

    // The icon added below must stay the first subview of the face, because faceIcon and
    // ChangeIcon find it by that position.
    m_TextBg = SdkViews::Make<UIButton>(CGRectMake(0, 0, w, m_Height));
    m_TextBg->setBackgroundColor(UIColor{1.0f, 1.0f, 1.0f, 1.0f});
    m_TextBg->setAction([this](UIButton&) { onClickDropDownButton(); });
    addSubview(m_TextBg);
    auto* icon = SdkViews::Make<UIImageView>(CGRectMake(5, 8, 25, 22));
    icon->setImageName("tksdk_new_account");
    m_TextBg->addSubview(icon);

    // With a frame of 260 by 30 the field covers x = 41 to 236 and the arrow begins at 229; the
    // arrow is added later and so lies on top of the overlap.
    m_TextField = SdkViews::Make<UITextField>(CGRectMake(41, 2, w - m_Height - 35, m_Height - 4));
    // Never editable: the face shows the name, a touch goes to the face.
    m_TextField->setUserInteractionEnabled(false);
    m_TextField->setBackgroundColor(UIColor{1.0f, 1.0f, 1.0f, 1.0f});
    addSubview(m_TextField);

    m_DownBtn = SdkViews::Make<UIButton>(CGRectMake(w - m_Height - 1, 5, m_Height - 9, m_Height - 9));
    m_DownBtn->setImageNames(m_ImageCollapsed, m_ImageCollapsed);
    m_DownBtn->setAction([this](UIButton&) { onClickDropDownButton(); });
    addSubview(m_DownBtn);
}

UIImageView* DropDown::faceIcon() const
{
    return m_TextBg->subviews().empty() ? nullptr : dynamic_cast<UIImageView*>(m_TextBg->subviews().front());
}

void DropDown::onClickDropDownButton()
{
    dropdown();
    ResetDownBtnState();
}

// Toggles: a call while the list is open folds it instead.
void DropDown::dropdown()
{
    m_TextField->resignFirstResponder();
    if (m_ShowList)
    {
        dropBack();
        return;
    }
    if (UIView* parent = superview())
        parent->addSubview(this); // to the front
    m_Tv->setHidden(false);
    m_ShowList = true;
    // Two names give 70 points, nine give 140, none gives 0.
    const int listHeight = kRowHeight * std::min(numberOfRows(), kVisibleRows);
    // Unfolding starts from height 0. At that height layoutCells finds no row that fits and hides
    // the cells, so they appear with the layout done by the animation's callback.
    m_Tv->setFrame(WithHeight(m_Tv->frame(), 0));
    m_Tv->reloadData();
    layoutCells();
    SdkAnimator& animator = SdkAnimator::instance();
    // The view itself grows too, because touches outside a view's bounds do not reach its
    // subviews. With a face of 30 and four rows it becomes 140 + 30 + 1 = 171 points high.
    animator.Animate(this, "ResizeForKeyBoard", kResizeSeconds, WithHeight(frame(), listHeight + m_Height + m_Gap), std::nullopt);
    animator.Animate(m_Tv, "ResizeForKeyBoard", kResizeSeconds, WithHeight(m_Tv->frame(), listHeight), std::nullopt,
                     [this] { layoutCells(); });
    ResetDownBtnState();
}

void DropDown::dropBack()
{
    // Folding a folded list does nothing, so callers need not check the state.
    if (!m_ShowList)
        return;
    m_ShowList = false;
    SdkAnimator& animator = SdkAnimator::instance();
    animator.Animate(this, "ResizeForKeyBoard", kResizeSeconds, WithHeight(frame(), m_Height), std::nullopt);
    animator.Animate(m_Tv, "ResizeForKeyBoard", kResizeSeconds, WithHeight(m_Tv->frame(), 0), std::nullopt,
                     [this] { layoutCells(); });
    ResetDownBtnState();
}

void DropDown::refreshList()
{
    if (!m_ShowList)
        return;
    m_Tv->setFrame(WithHeight(m_Tv->frame(), kRowHeight * std::min(numberOfRows(), kVisibleRows)));
    m_Tv->reloadData();
    layoutCells();
}

void DropDown::ResetDownBtnState()
{
    const std::string& image = m_ShowList ? m_ImageExpanded : m_ImageCollapsed;
    m_DownBtn->setImageNames(image, image);
}

UserItemViewCell* DropDown::cellForRow(int row)
{
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    // Cells are reused: one per visible row (and one more while a row is half scrolled in).
    const size_t slot = size_t(row) % size_t(kVisibleRows + 1);
    // Cells are created on first need and kept. Neighbouring rows get different cells: rows 3 to 6
    // use slots 3, 4, 0 and 1.
    while (m_Cells.size() <= slot)
    {
        auto* cell = SdkViews::Make<UserItemViewCell>(int(m_Tv->frame().size.width), kRowHeight);
        cell->delBtn()->setAction([this](UIButton& button) { onClickDelUserItemButton(button); });
        m_Tv->addSubview(cell);
        m_Cells.push_back(cell);
    }
    UserItemViewCell* cell = m_Cells[slot];
    cell->nameLabel()->setText(m_TableArray[size_t(row)]);
    // The tag tells the delete handler which row was meant; it is set on each use because a reused
    // cell served another row before.
    cell->delBtn()->setTag(row);
    cell->IconImage()->setImageName(Utils::FetchShowIconPathByName(m_TableArray[size_t(row)], false));
    return cell;
}

void DropDown::layoutCells()
{
    // Everything is hidden first, otherwise a cell whose row scrolled away would stay on the
    // screen.
    for (UserItemViewCell* cell : m_Cells)
        cell->setHidden(true);
    const double offset = m_Tv->contentOffset();
    const double shown = m_Tv->frame().size.height;
    for (int row = 0; row < numberOfRows(); ++row)
    {
        // With a table of 140 points and an offset of 17.5, row 0 lies at -17.5 and row 4 would
        // end at 157.5, so rows 1 to 3 are shown. The half point absorbs rounding.
        const double top = row * double(kRowHeight) - offset;
        // Only rows wholly inside the table: the cells are not clipped at its edges.
        if (top < -0.5 || top + kRowHeight > shown + 0.5)
            continue;
        UserItemViewCell* cell = cellForRow(row);
        CGRect f = cell->frame();
        f.origin.y = top;
        cell->setFrame(f);
        cell->setHidden(false);
    }
}

// Folds at once, without the animation that dropBack uses.
void DropDown::didSelectRow(int row)
{
    if (row < 0 || row >= numberOfRows())
        return;
    m_TextField->setText(m_TableArray[size_t(row)]);
    m_ShowList = false;
    m_Tv->setHidden(true);
    ChangeIcon(m_TextField->text());
    // Running resizes are dropped before the folded frames are set, so that an unfinished
    // unfolding does not carry on over them.
    SdkAnimator::instance().Forget(this);
    SdkAnimator::instance().Forget(m_Tv);
    setFrame(WithHeight(frame(), m_Height));
    m_Tv->setFrame(WithHeight(m_Tv->frame(), 0));
    layoutCells();
    // The delegate is told after the field holds the new name: MainView2's refresh reads that
    // field to decide whether the screen stays.
    if (m_Delegate)
        m_Delegate->onSelect(row);
    ResetDownBtnState();
}

void DropDown::ChangeIcon(const std::string& name)
{
    auto* icon = SdkViews::Make<UIImageView>(CGRectMake(5, 6, 25, 25));
    icon->setImageName(Utils::FetchShowIconPathByName(name, true));
    // The old icon leaves before the new one is added, so the new one becomes the first subview.
    if (!m_TextBg->subviews().empty())
        SdkViews::Discard(m_TextBg->subviews().front());
    m_TextBg->addSubview(icon);
}

void DropDown::onClickDelUserItemButton(const UIButton& button)
{
    // The row stays until the owner changes the names and calls refreshList.
    if (m_Delegate)
        m_Delegate->onDelBtnClick(button.tag());
}
} // namespace TKSDKLib
