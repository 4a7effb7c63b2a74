#include "ui/qt/header_style.h"

#include <QHeaderView>
#include <QStyleOptionHeader>

#include <algorithm>
#include <utility>

namespace kv::qt {

THeaderStyle::THeaderStyle(QStyle* base, std::vector<int> imageColumns)
    : QProxyStyle(base), FImageColumns(std::move(imageColumns)) {}

bool THeaderStyle::IsImageColumn(int section) const {
  return std::find(FImageColumns.begin(), FImageColumns.end(), section) != FImageColumns.end();
}

void THeaderStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
  const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
  if (element != PE_IndicatorHeaderArrow || !header) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // The header view hands ascending order over as SortDown, which the styles draw pointing
  // down: the mark is drawn the other way round.
  QStyleOptionHeader turned(*header);
  if (header->sortIndicator == QStyleOptionHeader::SortDown)
    turned.sortIndicator = QStyleOptionHeader::SortUp;
  else if (header->sortIndicator == QStyleOptionHeader::SortUp)
    turned.sortIndicator = QStyleOptionHeader::SortDown;
  const auto* view = qobject_cast<const QHeaderView*>(widget);
  if (view && IsImageColumn(header->section) && view->orientation() == Qt::Horizontal) {
    // A small mark right of the image, which the header draws at its left margin (the styles
    // put their arrow over it, and place it without asking this style).
    const int left = view->sectionViewportPosition(header->section);
    const int right = left + view->sectionSize(header->section) - 1;
    const int free = left + pixelMetric(PM_HeaderMargin, option, widget) +
                     pixelMetric(PM_SmallIconSize, option, widget);
    const int size = std::min(7, right - free);
    if (size < 3) return;  // no room beside the image
    turned.rect = QRect(right - size + 1, view->height() / 2 - size / 2, size, size);
  }
  QProxyStyle::drawPrimitive(element, &turned, painter, widget);
}

}  // namespace kv::qt
