#pragma once
// DropDown: the combo box of the remembered accounts. A white face (the account kind's icon,
// the shown name, an arrow) unfolds a table of the names below it, at most four rows of 35
// points high; longer lists scroll. A row shows the kind's icon, the name and a delete button.
// Choosing a row makes it the shown name and tells the delegate; the delete button only tells
// which row it belongs to. Main thread only.
#include <string>
#include <vector>

#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIView.h"

namespace TKSDKLib
{
class DropDownDelegate
{
public:
    virtual ~DropDownDelegate() = default;
    virtual void onSelect(int row) = 0;
    virtual void onDelBtnClick(int row) = 0;
};

// A row: its kind's icon, the name and the delete button, laid over the table's row.
class UserItemViewCell : public UIView
{
public:
    UserItemViewCell(int width, int height);
    const char* className() const override { return "UserItemViewCell"; }
    UIButton* delBtn() const { return m_DelBtn; }
    UIImageView* IconImage() const { return m_Icon; }
    UILabel* nameLabel() const { return m_Name; }
    // Only the delete button takes touches; the rest of the row is the table's.
    UIView* hitTest(const CGPoint& point) override;

private:
    UIButton* m_DelBtn = nullptr;
    UIImageView* m_Icon = nullptr;
    UILabel* m_Name = nullptr;
};

class DropDown : public UIView
{
public:
    static constexpr int kRowHeight = 35;
    static constexpr int kVisibleRows = 4;

    explicit DropDown(const CGRect& frame);
    const char* className() const override { return "DropDown"; }

    void dropdown();
    void dropBack();
    void refreshList();
    void ResetDownBtnState();
    void ChangeIcon(const std::string& name);
    void onClickDropDownButton();
    void onClickDelUserItemButton(const UIButton& button);
    // The table's answers.
    int numberOfRows() const { return int(m_TableArray.size()); }
    UserItemViewCell* cellForRow(int row);
    void didSelectRow(int row);

    UITableView* tv() const { return m_Tv; }
    std::vector<std::string>& tableArray() { return m_TableArray; }
    void setTableArray(std::vector<std::string> names) { m_TableArray = std::move(names); }
    UITextField* textField() const { return m_TextField; }
    UIButton* downBtn() const { return m_DownBtn; }
    UIButton* textBg() const { return m_TextBg; }
    int height() const { return m_Height; }
    bool showList() const { return m_ShowList; }
    DropDownDelegate* delegate() const { return m_Delegate; }
    void setDelegate(DropDownDelegate* delegate) { m_Delegate = delegate; }
    // The face's icon (the first subview of the face).
    UIImageView* faceIcon() const;
    // The cells the table shows now, one per visible row.
    const std::vector<UserItemViewCell*>& cells() const { return m_Cells; }
    // Lays the cells over the rows the table shows (after a reload, a scroll or a resize).
    void layoutCells();

private:
    UITableView* m_Tv = nullptr;
    std::vector<std::string> m_TableArray;
    UITextField* m_TextField = nullptr;
    UIButton* m_DownBtn = nullptr;
    UIButton* m_TextBg = nullptr;
    int m_Height = 30;
    bool m_ShowList = false;
    int m_Gap = 1;
    std::string m_ImageExpanded = "Arrow-red", m_ImageCollapsed = "Arrow-red1";
    DropDownDelegate* m_Delegate = nullptr;
    std::vector<UserItemViewCell*> m_Cells;
};
} // namespace TKSDKLib
