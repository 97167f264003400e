#pragma once

#include "language.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class EncoderSearch;
class Form1;
class FormFrame;
class QAction;
class QActionGroup;
class QMenu;
class SerialComm;

// The program's window: a menu bar above the form, which keeps its fixed
// size and layout below it. The menus act on the form; what they add sits
// around it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(std::unique_ptr<SerialComm> comm = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    Form1 &form() { return *m_form; }

    // 工具 > 搜索编码器.
    EncoderSearch &search() { return *m_searcher; }

    // The 工具 menu, for further tools to hang their actions from.
    QMenu *toolsMenu() const { return m_tools; }

    // Asks for a file to open (`save` false) or to write, starting in
    // `folder`; an empty result: none chosen. Tests replace it.
    using FileChooser =
        std::function<QString(bool save, const QString &title, const QString &folder)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // 导入配置 and 导出配置: a file chosen, in the folder of the last one.
    void importConfiguration();
    void exportConfiguration();

    // Shows the window whole on its screen, or with the form scrolled in a
    // window the screen holds.
    void showFitted();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    void retranslate();
    void chooseLanguage(Language language);
    QString lastFolder() const;
    void rememberFolder(const QString &file);
    void showManual();
    void showAbout();

    std::unique_ptr<Form1> m_form;
    std::unique_ptr<FormFrame> m_frame;
    FileChooser m_chooseFile;
    EncoderSearch *m_searcher = nullptr;
    QMenu *m_file = nullptr, *m_tools = nullptr, *m_language = nullptr, *m_help = nullptr;
    QAction *m_import = nullptr, *m_export = nullptr, *m_quit = nullptr, *m_search = nullptr;
    QAction *m_chinese = nullptr, *m_english = nullptr, *m_manual = nullptr, *m_about = nullptr;
    QActionGroup *m_languages = nullptr;
};
