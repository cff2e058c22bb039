/*
 * Shows a fixed-size modal about box laid out by absolute positions: a sunken panel holding the
 * product icon, the version line in bold, a caption styled as a link, and a Close button. The icon
 * and the caption have no click signal of their own. An event filter on the dialog therefore turns
 * a left-button release on either of them into opening the maker's web site in the browser.
 */
#include "shell/uAbout.h"

#include "platform/Look.h"
#include "shell/ShellMessages.h"
#include "shell/uPub.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

QString MakerWebSite()
{
    return QStringLiteral("https://quoravel.example.com/");
}

TfrmAbout::TfrmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Panel1(new QFrame(this)),
      Image1(new QLabel(Panel1)),
      Label1(new QLabel(QStringLiteral("Quoravel V1.0"), this)),
      Label2(new QLabel(QStringLiteral("Quoravel 开发组"), this)),
      Button1(new QPushButton(kCloseCaption, this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于.."));
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Image1->setObjectName(QStringLiteral("Image1"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Button1->setObjectName(QStringLiteral("Button1"));

    // The size fits the placed widgets: the button ends at 194 + 80 = 274 across and 72 + 27 = 99
    // down, leaving margins of 10 and 8 pixels.
    setFixedSize(284, 107);

    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(12, 12, 51, 49);
    Image1->setPixmap(MakeIcon(LookIcon::Product).pixmap(32, 32));
    // Centres the 32-pixel icon in the 51 x 49 panel, at offsets (51 - 32) / 2 = 9 and (49 - 32) /
    // 2 = 8.
    Image1->setGeometry((51 - 32) / 2, (49 - 32) / 2, 32, 32);
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setToolTip(MakerWebSite());

    QFont titleFont = Label1->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    Label1->setFont(titleFont);
    Label1->setGeometry(78, 12, 196, 24);

    QFont linkFont = Label2->font();
    linkFont.setUnderline(true);
    Label2->setFont(linkFont);
    QPalette linkPalette = Label2->palette();
    // The underline and the palette's link colour make the caption look like a link.
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    Label2->setPalette(linkPalette);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setToolTip(MakerWebSite());
    Label2->setGeometry(78, 40, 196, 22);

    Button1->setGeometry(194, 72, 80, 27);
    Button1->setDefault(true);

    Image1->installEventFilter(this);
    Label2->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, &TfrmAbout::Button1Click);
}

TfrmAbout::~TfrmAbout() = default;

bool TfrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == Label2)
            Label2Click();
        else if (watched == Image1)
            Image1Click();
    }
    // The release is still passed on, so watching it never swallows it.
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::Button1Click()
{
    accept();
}

void TfrmAbout::Label2Click()
{
    OpenInBrowser(MakerWebSite());
}

void TfrmAbout::Image1Click()
{
    OpenInBrowser(MakerWebSite());
}

void OpenAboutBox(QWidget *parent)
{
    TfrmAbout box(parent);
    box.exec();
}
