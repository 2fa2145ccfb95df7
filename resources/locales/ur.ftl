
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = انسٹالیشن وزرڈ میں خوش آمدید
theme = تھیم:
theme-auto = 🔄 خودکار شناخت
theme-light = ☀ ہلکی
theme-dark = 🌙 گہری
quick-install = فوری انسٹالیشن
customize = حسب ضرورت بنائیں...
quick-install-prompt = کیا آپ ڈیفالٹ ترتیبات کے ساتھ فوری انسٹالیشن استعمال کرنا چاہتے ہیں؟
read-license-button = لائسنس پڑھیں
read-license-prompt = (یا مکمل لائسنس متن پڑھنے کے لیے 'l'):
license-header = لائسنس
press-enter-to-return = واپس جانے کے لیے Enter دبائیں...
press-enter-to-continue = جاری رکھنے کے لیے Enter دبائیں...
pager-continue = -- مزید -- (جاری رکھنے کے لیے Enter، بند کرنے کے لیے q):
intro-invalid-input = براہ کرم 'y' یا 'n' درج کریں، یا لائسنس کے لیے 'l' درج کریں۔
prompt-invalid-yes-or-no = براہ کرم 'y' یا 'n' درج کریں۔
prompt-enter-choice = اپنا انتخاب درج کریں [1-{ $choice }، ڈیفالٹ={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = انسٹالیشن کے اختیارات
install-dir = انسٹالیشن فولڈر:
storage-dir = اسٹوریج فولڈر:
add-to-start-menu = اسٹارٹ مینیو میں شامل کریں:
add-to-dock = Dock میں شامل کریں:
add-desktop-shortcut = ڈیسک ٹاپ پر شارٹ کٹ شامل کریں:
add-to-path = PATH میں شامل کریں:
language = زبان 🌏︎:
storage-dir-note = نوٹ: اسٹوریج فولڈر ڈیٹا بیسز، لاگز اور صارف کے ڈیٹا کے لیے استعمال ہوگا۔ یقینی بنائیں کہ ڈسک پر کافی جگہ دستیاب ہے۔
browse = براؤز کریں...
options-configured = اختیارات کامیابی سے ترتیب دے دیے گئے۔
parent-directory-not-exists = انتباہ: پیرنٹ فولڈر '{ $path }' موجود نہیں ہے۔
create-dir-during-installation = کیا اسے انسٹالیشن کے دوران بنایا جائے؟
enter-number-range = براہ کرم 1 سے { $max } تک کوئی نمبر درج کریں۔

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = ایک فولڈر منتخب کریں
file-picker-select-folder = فولڈر منتخب کریں
file-picker-select-file = فائل منتخب کریں
file-picker-save-file = فائل محفوظ کریں
file-picker-back = پیچھے (Alt+B)
file-picker-forward = آگے (Alt+F)
file-picker-up = اوپر (Alt+U)
file-picker-refresh = تازہ کریں (Alt+R)
file-picker-new-folder = نیا فولڈر (Alt+N)
file-picker-create = بنائیں (Alt+E)
file-picker-cancel-new-folder = منسوخ کریں (Alt+A)
file-picker-more-menu = مزید اختیارات
file-picker-show-hidden = پوشیدہ فائلیں دکھائیں (Alt+H)
file-picker-path = راستہ:
file-picker-file-name = فائل کا نام:
file-picker-places = مقامات
file-picker-home = ہوم فولڈر
file-picker-desktop = ڈیسک ٹاپ
file-picker-documents = دستاویزات
file-picker-downloads = ڈاؤن لوڈز
file-picker-this-pc = یہ PC
file-picker-empty = (خالی)
file-picker-invalid-path = غلط راستہ: { $path }
file-picker-folder-exists = '{ $name }' پہلے سے موجود ہے
file-picker-create-folder-failed = فولڈر نہیں بنایا جا سکا: { $error }
file-picker-folder-name-empty = فولڈر کا نام خالی نہیں ہو سکتا
file-picker-ok = ٹھیک ہے

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = اجزاء منتخب کریں
components-instruction = منتخب کریں کہ کون سے اجزاء انسٹال کرنے ہیں:
complete = مکمل
complete-tooltip = مکمل انسٹالیشن کے لیے تمام اختیاری اجزاء منتخب کریں
minimal = کم از کم
minimal-tooltip = کم از کم انسٹالیشن کے لیے صرف ضروری اجزاء منتخب کریں
selected-size = منتخب شدہ: { $selected } (کل { $total } میں سے)
storage-space-note = فائلوں کے یہ سائز صرف ایپلیکیشن کے لیے درکار اسٹوریج کو ظاہر کرتے ہیں۔ آپ کی اپنی دستاویزات اضافی جگہ لیں گی؛ اگر آپ کو یقین نہیں کہ کتنی جگہ درکار ہوگی تو ہم کم از کم 20 GB خالی جگہ رکھنے کا مشورہ دیتے ہیں۔
required = (ضروری)
toggle-prompt = انتخاب بدلنے کے لیے جزو کا نمبر درج کریں:
option-toggle = انتخاب بدلیں
option-continue = جاری رکھیں

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = انسٹال ہو رہا ہے...
overall-progress = مجموعی پیش رفت (فائلیں): { $completed }/{ $total }
current-file = موجودہ فائل: { $path }
chunk-progress = حصہ { $current }/{ $total }
installation-log = انسٹالیشن لاگ:
starting-installation = انسٹالیشن شروع ہو رہی ہے...
downloading-file = ڈاؤن لوڈ ہو رہا ہے: { $path } (حصوں کی تعداد: { $chunks })
downloading-chunk = حصہ { $current }/{ $total } ڈاؤن لوڈ ہو رہا ہے...
using-cached-chunk = کیش شدہ حصہ { $current }/{ $total } استعمال ہو رہا ہے
file-installed = انسٹال شدہ: { $path } (سائز بائٹس میں: { $size })
retry-error = دوبارہ کوشش { $attempt }/{ $max }: { $message }
error = خرابی: { $message }
retry = دوبارہ کوشش کریں
cancel = منسوخ کریں
installation-complete-count = انسٹالیشن مکمل۔ انسٹال شدہ فائلوں کی تعداد: { $count }

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = انسٹالیشن مکمل!
install-success = { $app } کامیابی سے انسٹال ہو گیا ہے۔
quick-install-success = { $app } اب کامیابی سے انسٹال ہو گیا ہے۔
launch-after-install = بند کرنے کے بعد { $app } چلائیں
finish = ختم کریں
summary = خلاصہ:
start-menu-shortcut = اسٹارٹ مینیو شارٹ کٹ: { $value }
dock-shortcut = Dock شارٹ کٹ: { $value }
desktop-shortcut = ڈیسک ٹاپ شارٹ کٹ: { $value }
added-to-path = PATH میں شامل کیا گیا: { $value }
yes = ہاں
no = نہیں
launch-now-prompt = کیا آپ { $app } کو ابھی چلانا چاہتے ہیں؟
launching = { $app } شروع کیا جا رہا ہے...
thank-you = { $app } انسٹال کرنے کا شکریہ!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = انسٹالیشن کی مرمت کریں
repair-description = یہ آپ کی انسٹالیشن کی تصدیق اور مرمت کرے گا۔ غائب یا خراب فائلیں دوبارہ ڈاؤن لوڈ کی جائیں گی۔
current-installation = موجودہ انسٹالیشن:
location = مقام: { $path }
start-repair = مرمت شروع کریں
starting-repair = مرمت شروع ہو رہی ہے...
continue-repair-prompt = کیا آپ مرمت جاری رکھنا چاہتے ہیں؟
repair-cancelled = مرمت منسوخ کر دی گئی۔
repair-complete = مرمت مکمل!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = { $app } ان انسٹال کریں
uninstall-warning = انتباہ: اس سے ایپلیکیشن آپ کے سسٹم سے ہٹا دی جائے گی۔
will-be-removed = درج ذیل کو ہٹا دیا جائے گا:
application-files = ایپلیکیشن فائلیں: { $path }
desktop-shortcuts = شارٹ کٹس (اسٹارٹ مینیو/Dock اور ڈیسک ٹاپ)
path-modifications = PATH میں تبدیلیاں
data-not-removed = نوٹ: آپ کی ڈیٹا فائلیں نہیں ہٹائی جائیں گی۔
data-location = ڈیٹا کا مقام: { $path }
uninstall = ان انسٹال کریں
starting-uninstall = ان انسٹالیشن شروع ہو رہی ہے...
confirm-uninstall-prompt = کیا آپ واقعی ان انسٹال کرنا چاہتے ہیں؟
uninstall-cancelled = ان انسٹالیشن منسوخ کر دی گئی۔
removing-files = فائلیں ہٹائی جا رہی ہیں...
uninstall-complete = { $app } ان انسٹال ہو گیا ہے۔

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← پیچھے
next = اگلا →
install = انسٹال کریں →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = یہ وزرڈ انسٹالیشن کے عمل میں آپ کی رہنمائی کرے گا۔ آپ انسٹالیشن کے اختیارات حسب ضرورت بنا سکتے ہیں یا ڈیفالٹ استعمال کر سکتے ہیں۔
unattended-mode = خودکار (بغیر نگرانی) موڈ میں چل رہا ہے؛ ڈیفالٹ اقدار استعمال ہو رہی ہیں۔
yes-no-help = y یا n ٹائپ کریں؛ Enter دبانے پر ڈیفالٹ لیا جاتا ہے۔
number-choice-help = کسی اختیار کا نمبر ٹائپ کریں؛ Enter دبانے پر ڈیفالٹ لیا جاتا ہے۔
what-to-do = آپ کیا کرنا چاہتے ہیں؟
parent-dir-warning = انتباہ: '{ $path }' کا پیرنٹ فولڈر موجود نہیں ہے۔
create-dir-prompt = کیا انسٹالیشن کے دوران '{ $path }' بنایا جائے؟

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = { $app } انسٹالر
window-repair = { $app } - مرمت
window-uninstall = { $app } - ان انسٹال
