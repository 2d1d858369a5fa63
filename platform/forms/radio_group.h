// A framed group of radio buttons in one column, one of them checked. Only the checked item
// is a tab stop; the arrow keys move the check between the items.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QRadioButton;

namespace forms {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    // The index of the checked item, -1 when none is.
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const;
    int Count() const { return static_cast<int>(buttons_.size()); }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ArrangeItems();
    void UpdateTabStops();

    std::vector<QRadioButton*> buttons_;
};

}  // namespace forms
