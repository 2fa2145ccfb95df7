
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = ইনস্টলেশন উইজার্ডে স্বাগতম
theme = থিম:
theme-auto = 🔄 স্বয়ংক্রিয় শনাক্তকরণ
theme-light = ☀ হালকা
theme-dark = 🌙 গাঢ়
quick-install = দ্রুত ইনস্টল
customize = কাস্টমাইজ করুন...
quick-install-prompt = ডিফল্ট সেটিংস দিয়ে দ্রুত ইনস্টল ব্যবহার করবেন?
read-license-button = লাইসেন্স পড়ুন
read-license-prompt = (অথবা সম্পূর্ণ লাইসেন্স পড়তে 'l'):
license-header = লাইসেন্স
press-enter-to-return = ফিরে যেতে Enter চাপুন...
press-enter-to-continue = চালিয়ে যেতে Enter চাপুন...
pager-continue = -- আরও -- (চালিয়ে যেতে Enter, বন্ধ করতে q):
intro-invalid-input = অনুগ্রহ করে 'y' বা 'n' লিখুন, অথবা লাইসেন্সের জন্য 'l' লিখুন।
prompt-invalid-yes-or-no = অনুগ্রহ করে 'y' বা 'n' লিখুন।
prompt-enter-choice = আপনার পছন্দ লিখুন [1-{ $choice }, ডিফল্ট={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = ইনস্টলেশনের বিকল্প
install-dir = ইনস্টলেশন ফোল্ডার:
storage-dir = স্টোরেজ ফোল্ডার:
add-to-start-menu = স্টার্ট মেনুতে যোগ করুন:
add-to-dock = Dock-এ যোগ করুন:
add-desktop-shortcut = ডেস্কটপে শর্টকাট যোগ করুন:
add-to-path = PATH-এ যোগ করুন:
language = ভাষা 🌏︎:
storage-dir-note = দ্রষ্টব্য: স্টোরেজ ফোল্ডারটি ডেটাবেস, লগ এবং ব্যবহারকারীর ডেটার জন্য ব্যবহার করা হবে। ডিস্কে পর্যাপ্ত জায়গা আছে কিনা নিশ্চিত করুন।
browse = ব্রাউজ করুন...
options-configured = বিকল্পগুলি সফলভাবে কনফিগার করা হয়েছে।
parent-directory-not-exists = সতর্কতা: প্যারেন্ট ফোল্ডার '{ $path }' নেই।
create-dir-during-installation = ইনস্টলেশনের সময় এটি তৈরি করবেন?
enter-number-range = অনুগ্রহ করে 1 থেকে { $max } পর্যন্ত একটি সংখ্যা লিখুন।

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = একটি ফোল্ডার নির্বাচন করুন
file-picker-select-folder = ফোল্ডার নির্বাচন করুন
file-picker-select-file = ফাইল নির্বাচন করুন
file-picker-save-file = ফাইল সংরক্ষণ করুন
file-picker-back = পিছনে (Alt+B)
file-picker-forward = সামনে (Alt+F)
file-picker-up = উপরে (Alt+U)
file-picker-refresh = রিফ্রেশ করুন (Alt+R)
file-picker-new-folder = নতুন ফোল্ডার (Alt+N)
file-picker-create = তৈরি করুন (Alt+E)
file-picker-cancel-new-folder = বাতিল করুন (Alt+A)
file-picker-more-menu = আরও বিকল্প
file-picker-show-hidden = লুকানো ফাইল দেখান (Alt+H)
file-picker-path = পাথ:
file-picker-file-name = ফাইলের নাম:
file-picker-places = স্থান
file-picker-home = হোম
file-picker-desktop = ডেস্কটপ
file-picker-documents = নথিপত্র
file-picker-downloads = ডাউনলোড
file-picker-this-pc = এই পিসি
file-picker-empty = (খালি)
file-picker-invalid-path = অবৈধ পাথ: { $path }
file-picker-folder-exists = '{ $name }' আগে থেকেই আছে
file-picker-create-folder-failed = ফোল্ডার তৈরি করা যায়নি: { $error }
file-picker-folder-name-empty = ফোল্ডারের নাম খালি রাখা যাবে না
file-picker-ok = ঠিক আছে

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = উপাদান নির্বাচন করুন
components-instruction = কোন উপাদানগুলি ইনস্টল করবেন তা বেছে নিন:
complete = সম্পূর্ণ
complete-tooltip = সম্পূর্ণ ইনস্টলেশনের জন্য সব ঐচ্ছিক উপাদান নির্বাচন করুন
minimal = ন্যূনতম
minimal-tooltip = ন্যূনতম ইনস্টলেশনের জন্য কেবল প্রয়োজনীয় উপাদান নির্বাচন করুন
selected-size = নির্বাচিত: { $selected } (মোট: { $total })
storage-space-note = এই ফাইলের আকারগুলি কেবল অ্যাপ্লিকেশনের নিজের জন্য প্রয়োজনীয় স্টোরেজ নির্দেশ করে। আপনার নিজের নথিপত্র অতিরিক্ত জায়গা নেবে; কতটা জায়গা লাগবে তা নিশ্চিত না হলে আমরা অন্তত 20 GB জায়গা খালি রাখার পরামর্শ দিই।
required = (আবশ্যক)
toggle-prompt = নির্বাচন বদলাতে উপাদানের নম্বর লিখুন:
option-toggle = নির্বাচন বদলান
option-continue = চালিয়ে যান

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = ইনস্টল করা হচ্ছে...
overall-progress = সামগ্রিক অগ্রগতি (ফাইল): { $completed }/{ $total }
current-file = বর্তমান ফাইল: { $path }
chunk-progress = খণ্ড { $current }/{ $total }
installation-log = ইনস্টলেশন লগ:
starting-installation = ইনস্টলেশন শুরু হচ্ছে...
downloading-file = ডাউনলোড হচ্ছে: { $path } (খণ্ডের সংখ্যা: { $chunks })
downloading-chunk = খণ্ড { $current }/{ $total } ডাউনলোড হচ্ছে...
using-cached-chunk = ক্যাশে থাকা খণ্ড { $current }/{ $total } ব্যবহার করা হচ্ছে
file-installed = ইনস্টল হয়েছে: { $path } ({ $size } বাইট)
retry-error = পুনরায় চেষ্টা { $attempt }/{ $max }: { $message }
error = ত্রুটি: { $message }
retry = আবার চেষ্টা করুন
cancel = বাতিল করুন
installation-complete-count = ইনস্টলেশন সম্পূর্ণ। ইনস্টল করা ফাইলের সংখ্যা: { $count }

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = ইনস্টলেশন সম্পূর্ণ!
install-success = { $app } সফলভাবে ইনস্টল করা হয়েছে।
quick-install-success = { $app } এখন সফলভাবে ইনস্টল করা হয়েছে।
launch-after-install = বন্ধ করার পরে { $app } চালু করুন
finish = সমাপ্ত
summary = সারাংশ:
start-menu-shortcut = স্টার্ট মেনু শর্টকাট: { $value }
dock-shortcut = Dock শর্টকাট: { $value }
desktop-shortcut = ডেস্কটপ শর্টকাট: { $value }
added-to-path = PATH-এ যোগ করা হয়েছে: { $value }
yes = হ্যাঁ
no = না
launch-now-prompt = এখনই { $app } চালু করবেন?
launching = { $app } চালু হচ্ছে...
thank-you = { $app } ইনস্টল করার জন্য ধন্যবাদ!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = ইনস্টলেশন মেরামত করুন
repair-description = এটি আপনার ইনস্টলেশন যাচাই ও মেরামত করবে। অনুপস্থিত বা ক্ষতিগ্রস্ত ফাইলগুলি আবার ডাউনলোড করা হবে।
current-installation = বর্তমান ইনস্টলেশন:
location = অবস্থান: { $path }
start-repair = মেরামত শুরু করুন
starting-repair = মেরামত শুরু হচ্ছে...
continue-repair-prompt = মেরামত চালিয়ে যাবেন?
repair-cancelled = মেরামত বাতিল করা হয়েছে।
repair-complete = মেরামত সম্পূর্ণ!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = { $app } আনইনস্টল করুন
uninstall-warning = সতর্কতা: এটি আপনার সিস্টেম থেকে অ্যাপ্লিকেশনটি সরিয়ে দেবে।
will-be-removed = নিম্নলিখিতগুলি সরানো হবে:
application-files = অ্যাপ্লিকেশনের ফাইল: { $path }
desktop-shortcuts = শর্টকাট (স্টার্ট মেনু/Dock এবং ডেস্কটপ)
path-modifications = PATH-এর পরিবর্তন
data-not-removed = দ্রষ্টব্য: আপনার ডেটা ফাইলগুলি সরানো হবে না।
data-location = ডেটার অবস্থান: { $path }
uninstall = আনইনস্টল করুন
starting-uninstall = আনইনস্টল শুরু হচ্ছে...
confirm-uninstall-prompt = আপনি কি নিশ্চিতভাবে আনইনস্টল করতে চান?
uninstall-cancelled = আনইনস্টল বাতিল করা হয়েছে।
removing-files = ফাইলগুলি সরানো হচ্ছে...
uninstall-complete = { $app } আনইনস্টল করা হয়েছে।

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← পিছনে
next = পরবর্তী →
install = ইনস্টল করুন →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = এই উইজার্ড আপনাকে ইনস্টলেশন প্রক্রিয়ার প্রতিটি ধাপে সাহায্য করবে। আপনি ইনস্টলেশনের বিকল্পগুলি কাস্টমাইজ করতে পারেন অথবা ডিফল্ট ব্যবহার করতে পারেন।
unattended-mode = স্বয়ংক্রিয় (আনঅ্যাটেন্ডেড) মোডে চলছে; ডিফল্ট মান ব্যবহার করা হচ্ছে।
yes-no-help = y বা n টাইপ করুন; Enter চাপলে ডিফল্টটি নেওয়া হয়।
number-choice-help = একটি বিকল্পের নম্বর টাইপ করুন; Enter চাপলে ডিফল্টটি নেওয়া হয়।
what-to-do = আপনি কী করতে চান?
parent-dir-warning = সতর্কতা: '{ $path }'-এর প্যারেন্ট ফোল্ডার নেই।
create-dir-prompt = ইনস্টলেশনের সময় '{ $path }' তৈরি করবেন?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = { $app } ইনস্টলার
window-repair = { $app } - মেরামত
window-uninstall = { $app } - আনইনস্টল
