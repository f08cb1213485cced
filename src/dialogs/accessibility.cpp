#include "dialogs/accessibility.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace tockbell {
namespace {

// Kept as a child of the widget it describes, so that it goes with it.
class AccessibleSource : public QObject {
    Q_OBJECT
public:
    AccessibleSource(QWidget *widget, QAccessible::Role kind) : QObject(widget), role(kind) {}

    QAccessible::Role role;
    std::function<QString()> value;
    std::function<void()> press;
    QPointer<QWidget> caption;
};

AccessibleSource *sourceOf(const QObject *object)
{
    return object ? object->findChild<AccessibleSource *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

class SourcedAccessible : public QAccessibleWidget {
public:
    SourcedAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text t) const override
    {
        const AccessibleSource *source = sourceOf(object());
        if (!source)
            return QAccessibleWidget::text(t);
        switch (t) {
        case QAccessible::Name:
            if (widget()->accessibleName().isEmpty())
                if (const auto *label = qobject_cast<const QLabel *>(widget()))
                    return label->text();
            break;
        case QAccessible::Description:
            if (source->value)
                return source->value();
            break;
        default:
            break;
        }
        return QAccessibleWidget::text(t);
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto result = QAccessibleWidget::relations(match);
        const AccessibleSource *source = sourceOf(object());
        if (source && source->caption && (match & QAccessible::Label)) {
            if (QAccessibleInterface *caption =
                    QAccessible::queryAccessibleInterface(source->caption.data()))
                result.append({caption, QAccessible::Label});
        }
        return result;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        const AccessibleSource *source = sourceOf(object());
        if (source && source->press)
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        const AccessibleSource *source = sourceOf(object());
        if (source && source->press && actionName == pressAction()) {
            source->press();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *sourcedFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const AccessibleSource *source = sourceOf(object);
    if (!source)
        return nullptr;
    return new SourcedAccessible(static_cast<QWidget *>(object), source->role);
}

AccessibleSource *attach(QWidget *widget, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(&sourcedFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // A label makes its interface while it is built, with no factory of ours in the way; an
    // interface already made would stand in for this one.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    delete sourceOf(widget);
    return new AccessibleSource(widget, role);
}

} // namespace

void describeValue(QWidget *widget, const QString &name, QWidget *caption,
                   std::function<QString()> value)
{
    AccessibleSource *source = attach(
        widget, qobject_cast<QLabel *>(widget) ? QAccessible::StaticText : QAccessible::Graphic);
    source->value = std::move(value);
    source->caption = caption;
    widget->setAccessibleName(name);
}

void describeLink(QWidget *label, std::function<void()> press)
{
    attach(label, QAccessible::Link)->press = std::move(press);
}

} // namespace tockbell

#include "accessibility.moc"
