/*
 * Keeps a table from label to link and reacts to the labels' events through an event filter.
 * GenerarInfoLabels enters a label and CrearLlavesInformacion then adds its key pairs, so they
 * must be called in that order. A click or key press reaches Abrir, which turns the pairs into a
 * condition on the current record and hands it with the path to the runner.
 */
#include "components/TZInfoAyuda.h"

#include "components/LinkColor.h"
#include "components/LinkCondition.h"
#include "platform/DataSource.h"
#include "platform/ui/ReportErrors.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace cnm {

TZInfoAyuda::TZInfoAyuda(QObject* owner) : QObject(owner) {}

void TZInfoAyuda::GenerarInfoLabels(QLabel* pLabel, const QString& pPath, qint64,
                                    const QString& pParametros) {
    if (!pLabel)
        return;
    // Done once per label: a repeated call must not connect the clean-up again. The clean-up uses
    // the pointer only as a key, because the label is already being destroyed by then.
    if (!links_.contains(pLabel)) {
        pLabel->installEventFilter(this);
        connect(pLabel, &QObject::destroyed, this, [this, pLabel] { links_.remove(pLabel); });
    }
    // Replaces an earlier link whole, so its keys have to be added again.
    links_.insert(pLabel, Link{pPath, pParametros, {}});
    QPalette palette = pLabel->palette();
    palette.setColor(QPalette::WindowText, linkColor());
    pLabel->setPalette(palette);
    pLabel->setCursor(Qt::PointingHandCursor);
    pLabel->setFocusPolicy(Qt::TabFocus);
}

void TZInfoAyuda::CrearLlavesInformacion(const QString& pStringCampos, const QString& pStringLlaves,
                                         QObject* PLblInfo) {
    auto* label = qobject_cast<QLabel*>(PLblInfo);
    auto found = links_.find(label);
    if (!label || found == links_.end())
        return;
    const QStringList fields = pStringCampos.split(u';', Qt::SkipEmptyParts);
    const QStringList keys = pStringLlaves.split(u';', Qt::SkipEmptyParts);
    // Names without a partner are dropped: "A;B;C" with "X; Y" adds "A,X;B,Y;". Later calls append
    // to the same text.
    for (qsizetype i = 0; i < std::min(fields.size(), keys.size()); ++i)
        found->keys += fields[i].trimmed() + u',' + keys[i].trimmed() + u';';
}

QString TZInfoAyuda::Path(const QLabel* label) const {
    return links_.value(label).path;
}

QString TZInfoAyuda::Llaves(const QLabel* label) const {
    return links_.value(label).keys;
}

QString TZInfoAyuda::condition(const Link& link) const {
    // May be null only when the link has no keys; Abrir checks this first, and the loop below then
    // never runs.
    DataSet* records = dataSource_ ? dataSource_->DataSet() : nullptr;
    QStringList parts;
    for (const QString& entry : link.keys.split(u';', Qt::SkipEmptyParts)) {
        const QString field = entry.section(u',', 0, 0);
        const QString key = entry.section(u',', 1);
        parts.append(linkCondition(field, records->FieldByName(key)));
    }
    return parts.join(u' ');
}

void TZInfoAyuda::Abrir(const QLabel* label) {
    const auto found = links_.constFind(label);
    if (found == links_.constEnd())
        return;
    const DataSet* records = dataSource_ ? dataSource_->DataSet() : nullptr;
    if (!found->keys.isEmpty() && (!records || records->IsEmpty()))
        return;
    // The condition is built inside the guarded call, so a failure to read a key field is reported
    // like a failure to start the program.
    reportErrors([&] { runner_.run(found->path, condition(*found), found->parameters); });
}

void TZInfoAyuda::showActive(QLabel& label, bool active) {
    QFont font = label.font();
    font.setUnderline(active);
    label.setFont(font);
}

bool TZInfoAyuda::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label || !links_.contains(label))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::FocusIn:
        showActive(*label, true);
        break;
    case QEvent::Leave:
    case QEvent::FocusOut:
        // Mouse and focus underline the label independently: losing one keeps the line while the
        // other remains.
        showActive(*label, label->hasFocus() || label->underMouse());
        break;
    case QEvent::MouseButtonRelease: {
        // A press dragged off the label and released outside it opens nothing.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            label->rect().contains(mouse->position().toPoint())) {
            Abrir(label);
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            Abrir(label);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace cnm
