#pragma once

#include "platform/Dialogs.h"

#include <QPointer>
#include <QWidget>

// The dialogs of the real window: modal Qt boxes owned by one parent widget.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget *owner = nullptr) : m_owner(owner) { }
    void setOwner(QWidget *owner) { m_owner = owner; }

protected:
    MessageAnswer showMessage(const MessageRequest &request) override;
    QString askInput(const InputRequest &request) override;
    QString askOpenFiles(const OpenFilesRequest &request) override;
    QString askFolder(const QString &title, const QString &initialFolder) override;
    void showFolder(const QString &path) override;

private:
    QPointer<QWidget> m_owner;
};
