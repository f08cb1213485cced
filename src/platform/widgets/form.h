#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

namespace tockbell {

// A top-level window with a load/unload life: loading runs formLoad() once, an unload request
// runs formUnload(), which may refuse; the object itself and its public properties live on.
// Geometry is in twips. The window's close box is an unload request.
class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget *owner = nullptr, Qt::WindowFlags flags = {});

    // A dialog's frame: a title with the system menu and the close box, and no minimise or
    // maximise box, since the size is fixed.
    static constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                                    Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                    Qt::WindowCloseButtonHint;

    bool isLoaded() const { return m_loaded; }
    // Does nothing when the form is loaded already.
    void load();
    // Returns true when the form is unloaded afterwards (also when it was not loaded).
    bool requestUnload();

    void showModeless();
    // Waits until the window is hidden again; the owner takes no input meanwhile.
    void showModal();
    // Raise and activate: the window takes the keyboard.
    void bringToForeground();

    // Twips, 1440 to the inch at the screen's logical dpi. Left and Top are kept as set so that a
    // far-off stored position survives the clamp to what the window system can show.
    float leftTwips() const { return m_leftTwips; }
    float topTwips() const { return m_topTwips; }
    void setLeftTwips(float left);
    void setTopTwips(float top);
    void moveTwips(float left, float top);
    double widthTwips() const;
    double heightTwips() const;
    void setClientSizeTwips(int width, int height);
    int scaleWidthTwips() const { return m_clientWidthTwips; }
    int scaleHeightTwips() const { return m_clientHeightTwips; }

    // Width of the primary screen in twips.
    static double screenWidthTwips();

    // Each time the window becomes the active one it is put on top or back among the others
    // by SetTopMost with the check state that state() gives then.
    void setAlwaysOnTopSource(std::function<std::int32_t()> state);

protected:
    virtual void formLoad() {}
    virtual void formUnload(bool &cancel) { Q_UNUSED(cancel); }

    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    // Esc on a dialog: an unload request unless the form maps it to a button.
    void reject() override;

    // The window is created in the loaded state (a holder window that is never unloaded).
    void markLoaded() { m_loaded = true; }

    // Where the window is put when the program sets its position to wanted (pixels); Left and
    // Top keep the values that were set.
    virtual QPoint shownPosition(QPoint wanted) const { return wanted; }
    // Whether a move the program did not make (by the window manager, or by the user through
    // the frame) becomes the new Left and Top.
    virtual bool adoptsOutsideMoves() const { return true; }

private:
    void applyPosition();

    std::function<std::int32_t()> m_alwaysOnTop;
    bool m_loaded = false;
    bool m_placing = false;
    float m_leftTwips = 0;
    float m_topTwips = 0;
    int m_clientWidthTwips = 0;
    int m_clientHeightTwips = 0;
};

// Puts a control on its parent at a twips rectangle.
void placeTwips(QWidget *control, QWidget *parent, int left, int top, int width, int height);

} // namespace tockbell
