/*
 * Puts a menu bar above the configuration form and turns menu choices into calls on that form, the
 * encoder search or the language functions. The constructor creates the form, then the searcher,
 * then the menus, and finally gives the menus their texts. A new language arrives as a
 * LanguageChange event, which sets the menu texts again without rebuilding the menus. Import and
 * export both get their path from a replaceable chooser and share one remembered folder, kept in
 * the window settings. On destruction the searcher goes first, then the frame, then the form.
 */
#include "mainwindow.h"

#include "encoder_search.h"
#include "form1.h"
#include "formframe.h"
#include "language.h"
#include "serialcomm.h"
#include "window_settings.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

namespace {
const char *const kFolderKey = "files/lastFolder";
} // namespace

MainWindow::MainWindow(std::unique_ptr<SerialComm> comm, QWidget *parent)
    : QMainWindow(parent), m_form(std::make_unique<Form1>(std::move(comm)))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(m_form->windowIcon());
    setWindowTitle(m_form->windowTitle());
    connect(m_form.get(), &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    setCentralWidget(m_form.get());
    // Created before buildMenus, which connects the search action to it; a null receiver there
    // would leave the action dead.
    m_searcher = new EncoderSearch(*m_form, this);
    // The dialogs sit behind a function object so that setFileChooser can replace them. An empty
    // string means the user cancelled, and both callers then stop.
    m_chooseFile = [this](bool save, const QString &title, const QString &folder) {
        const QString filter = tr("配置文件 (*.json);;所有文件 (*)");
        return save ? QFileDialog::getSaveFileName(this, title, folder, filter)
                    : QFileDialog::getOpenFileName(this, title, folder, filter);
    };
    buildMenus();
    retranslate();
}

MainWindow::~MainWindow()
{
    // The search ends before the form it reopens goes.
    delete m_searcher;
    // The form and the frame are owned here, not by the window's children.
    takeCentralWidget();
    // takeCentralWidget has handed the widget back, so QMainWindow won't delete what the
    // unique_ptr members delete. The frame goes here, while the form still exists.
    m_frame.reset();
}

void MainWindow::buildMenus()
{
    // Menus and actions are made with empty texts and get only their object names here;
    // retranslate supplies the words, so it must run after this.
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    const auto menu = [bar](const char *name) {
        QMenu *m = bar->addMenu(QString());
        m->setObjectName(QLatin1String(name));
        return m;
    };
    // A null slot leaves the action unconnected, for callers whose target is not a member function
    // of MainWindow itself, or who need a lambda.
    const auto action = [this](QMenu *m, const char *name, void (MainWindow::*slot)()) {
        QAction *a = m->addAction(QString());
        a->setObjectName(QLatin1String(name));
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_file = menu("fileMenu");
    m_import = action(m_file, "importAction", &MainWindow::importConfiguration);
    m_export = action(m_file, "exportAction", &MainWindow::exportConfiguration);
    m_file->addSeparator();
    m_quit = action(m_file, "quitAction", nullptr);
    m_quit->setMenuRole(QAction::QuitRole);
    connect(m_quit, &QAction::triggered, this, &QWidget::close);

    m_tools = menu("toolsMenu");
    m_search = action(m_tools, "searchAction", nullptr);
    connect(m_search, &QAction::triggered, m_searcher, &EncoderSearch::start);

    m_language = menu("languageMenu");
    // An action group is exclusive by default, so checking one language unchecks the other.
    m_languages = new QActionGroup(this);
    m_chinese = action(m_language, "chineseAction", nullptr);
    m_english = action(m_language, "englishAction", nullptr);
    for (QAction *a : {m_chinese, m_english}) {
        a->setCheckable(true);
        m_languages->addAction(a);
    }
    (currentLanguage() == Language::English ? m_english : m_chinese)->setChecked(true);
    // triggered comes from the user's choice and not from setChecked, so the check mark set in
    // chooseLanguage doesn't call it again.
    connect(m_chinese, &QAction::triggered, this, [this] { chooseLanguage(Language::Chinese); });
    connect(m_english, &QAction::triggered, this, [this] { chooseLanguage(Language::English); });

    m_help = menu("helpMenu");
    m_manual = action(m_help, "manualAction", &MainWindow::showManual);
    m_about = action(m_help, "aboutAction", &MainWindow::showAbout);
    m_about->setMenuRole(QAction::AboutRole);
}

// Chinese menus take their letter in brackets after the word, as the
// platforms' own Chinese menus do.
void MainWindow::retranslate()
{
    m_file->setTitle(tr("文件(&F)"));
    m_import->setText(tr("导入配置(&I)…"));
    m_export->setText(tr("导出配置(&E)…"));
    m_quit->setText(tr("退出(&X)"));
    m_tools->setTitle(tr("工具(&T)"));
    m_search->setText(tr("搜索编码器(&S)…"));
    m_language->setTitle(tr("语言(&L)"));
    // Each language is named in its own.
    m_chinese->setText(QStringLiteral("中文(&C)"));
    m_english->setText(QStringLiteral("&English"));
    m_help->setTitle(tr("帮助(&H)"));
    m_manual->setText(tr("使用手册(&M)"));
    m_about->setText(tr("关于(&A)"));
}

// The menu texts are not touched here: installing or removing a translator makes Qt send
// LanguageChange, and changeEvent answers it with retranslate.
void MainWindow::chooseLanguage(Language language)
{
    // At once, and for the next start too.
    setLanguage(*QCoreApplication::instance(), language);
    rememberLanguage(language);
    (language == Language::English ? m_english : m_chinese)->setChecked(true);
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
}

void MainWindow::showFitted()
{
    // The leading :: picks the free function; without it the name would find this member.
    m_frame = ::showFitted(*m_form, this);
}

// ---- configuration files -------------------------------------------------------

QString MainWindow::lastFolder() const
{
    // A remembered folder that was deleted, or sits on a drive now absent, fails isDir and the
    // documents folder is used instead.
    const QString folder = windowSettings()->value(QLatin1String(kFolderKey)).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void MainWindow::rememberFolder(const QString &file)
{
    windowSettings()->setValue(QLatin1String(kFolderKey), QFileInfo(file).absolutePath());
}

void MainWindow::importConfiguration()
{
    const QString path = m_chooseFile(false, tr("导入配置"), lastFolder());
    if (path.isEmpty())
        return;
    // Remembered before the file is read, so the next dialog opens in the same folder whatever the
    // import makes of the file.
    rememberFolder(path);
    m_form->importConfiguration(path);
}

void MainWindow::exportConfiguration()
{
    // Checked before a file is asked for: a value the save would refuse
    // writes no file either.
    const auto config = m_form->checkedConfiguration();
    if (!config)
        return;
    QString path = m_chooseFile(true, tr("导出配置"), lastFolder());
    if (path.isEmpty())
        return;
    // A name typed as "motor" becomes "motor.json", while "motor.txt" keeps the suffix the user
    // gave it.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".json");
    rememberFolder(path);
    m_form->exportConfiguration(path, *config);
}

// ---- help ------------------------------------------------------------------------

void MainWindow::showManual()
{
    QMessageBox box(QMessageBox::NoIcon, tr("使用手册"),
                    tr("1. 在“端口号”中选择或输入串口，按“打开串口”：配置参数自动读取，"
                       "当前位置随后每秒刷新五次。\n"
                       "2. 修改参数后按“保存配置”写入编码器；“读取参数”重新读取；"
                       "在“置位”旁输入数值后按“置位”设定当前位置。\n"
                       "3. 文件 > 导出配置 把窗口中的参数存为文件，导入配置 把文件读入窗口，"
                       "再按“保存配置”写入编码器。\n"
                       "4. 编码器的波特率或校验位改变后，本工具无法再与它通讯："
                       "用 工具 > 搜索编码器 找回它并恢复为 115200、无校验。"),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("manualBox"));
    box.exec();
}

void MainWindow::showAbout()
{
    // The product title is looked up in Form1's translation context, where its text belongs, and
    // not in MainWindow's.
    QMessageBox::about(
        this, tr("关于"),
        tr("%1 %2\n\n绝对值编码器的配置工具：RS485 上的 MODBUS RTU 主站。")
            .arg(Form1::tr(Form1::kProductTitle), QStringLiteral(ENCODER_CONFIG_VERSION)));
}
