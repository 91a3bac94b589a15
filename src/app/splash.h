#pragma once

#include <QPixmap>
#include <QWidget>

// TFSplash: the borderless, always-on-top picture shown while the main window is being created.
class TFSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TFSplash(QWidget* parent = nullptr);
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};
