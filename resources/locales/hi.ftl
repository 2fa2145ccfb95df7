
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = इंस्टॉलेशन विज़ार्ड में आपका स्वागत है
theme = थीम:
theme-auto = 🔄 स्वतः पहचानें
theme-light = ☀ हल्की
theme-dark = 🌙 गहरी
quick-install = त्वरित इंस्टॉलेशन
customize = अनुकूलित करें...
quick-install-prompt = क्या आप डिफ़ॉल्ट सेटिंग्स के साथ त्वरित इंस्टॉलेशन का उपयोग करना चाहते हैं?
read-license-button = लाइसेंस पढ़ें
read-license-prompt = (या पूरा लाइसेंस पाठ पढ़ने के लिए 'l'):
license-header = लाइसेंस
press-enter-to-return = वापस जाने के लिए Enter दबाएँ...
press-enter-to-continue = जारी रखने के लिए Enter दबाएँ...
pager-continue = -- और -- (जारी रखने के लिए Enter, बंद करने के लिए q):
intro-invalid-input = कृपया 'y' या 'n' दर्ज करें, या लाइसेंस के लिए 'l' दर्ज करें।
prompt-invalid-yes-or-no = कृपया 'y' या 'n' दर्ज करें।
prompt-enter-choice = अपना विकल्प दर्ज करें [1-{ $choice }, डिफ़ॉल्ट={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = इंस्टॉलेशन विकल्प
install-dir = इंस्टॉलेशन फ़ोल्डर:
storage-dir = संग्रहण फ़ोल्डर:
add-to-start-menu = प्रारंभ मेनू में जोड़ें:
add-to-dock = Dock में जोड़ें:
add-desktop-shortcut = डेस्कटॉप पर शॉर्टकट जोड़ें:
add-to-path = PATH में जोड़ें:
language = भाषा 🌏︎:
storage-dir-note = ध्यान दें: संग्रहण फ़ोल्डर का उपयोग डेटाबेस, लॉग और उपयोगकर्ता डेटा के लिए किया जाएगा। सुनिश्चित करें कि डिस्क में पर्याप्त स्थान उपलब्ध है।
browse = ब्राउज़ करें...
options-configured = विकल्प सफलतापूर्वक कॉन्फ़िगर किए गए।
parent-directory-not-exists = चेतावनी: पैरेंट फ़ोल्डर '{ $path }' मौजूद नहीं है।
create-dir-during-installation = क्या आप इसे इंस्टॉलेशन के दौरान बनाना चाहते हैं?
enter-number-range = कृपया 1 और { $max } के बीच कोई संख्या दर्ज करें।

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = कोई फ़ोल्डर चुनें
file-picker-select-folder = फ़ोल्डर चुनें
file-picker-select-file = फ़ाइल चुनें
file-picker-save-file = फ़ाइल सहेजें
file-picker-back = पीछे (Alt+B)
file-picker-forward = आगे (Alt+F)
file-picker-up = ऊपर (Alt+U)
file-picker-refresh = रीफ़्रेश करें (Alt+R)
file-picker-new-folder = नया फ़ोल्डर (Alt+N)
file-picker-create = बनाएँ (Alt+E)
file-picker-cancel-new-folder = रद्द करें (Alt+A)
file-picker-more-menu = अधिक विकल्प
file-picker-show-hidden = छिपी हुई फ़ाइलें दिखाएँ (Alt+H)
file-picker-path = पथ:
file-picker-file-name = फ़ाइल का नाम:
file-picker-places = स्थान
file-picker-home = होम
file-picker-desktop = डेस्कटॉप
file-picker-documents = दस्तावेज़
file-picker-downloads = डाउनलोड
file-picker-this-pc = यह PC
file-picker-empty = (खाली)
file-picker-invalid-path = अमान्य पथ: { $path }
file-picker-folder-exists = '{ $name }' पहले से मौजूद है
file-picker-create-folder-failed = फ़ोल्डर नहीं बनाया जा सका: { $error }
file-picker-folder-name-empty = फ़ोल्डर का नाम खाली नहीं हो सकता
file-picker-ok = ठीक है

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = घटक चुनें
components-instruction = चुनें कि कौन-से घटक इंस्टॉल करने हैं:
complete = पूर्ण
complete-tooltip = पूर्ण इंस्टॉलेशन के लिए सभी वैकल्पिक घटक चुनें
minimal = न्यूनतम
minimal-tooltip = न्यूनतम इंस्टॉलेशन के लिए केवल आवश्यक घटक चुनें
selected-size = चयनित: { $selected } (कुल { $total } में से)
storage-space-note = ये फ़ाइल आकार केवल ऐप्लिकेशन के लिए आवश्यक संग्रहण दर्शाते हैं। आपके अपने दस्तावेज़ अतिरिक्त स्थान लेंगे; यदि आप निश्चित नहीं हैं कि आपको कितने स्थान की आवश्यकता होगी, तो हम कम से कम 20 GB खाली स्थान रखने की अनुशंसा करते हैं।
required = (आवश्यक)
toggle-prompt = चयन बदलने के लिए घटक की संख्या दर्ज करें:
option-toggle = चयन बदलें
option-continue = जारी रखें

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = इंस्टॉल किया जा रहा है...
overall-progress = कुल प्रगति (फ़ाइलें): { $completed }/{ $total }
current-file = वर्तमान फ़ाइल: { $path }
chunk-progress = खंड { $current }/{ $total }
installation-log = इंस्टॉलेशन लॉग:
starting-installation = इंस्टॉलेशन प्रारंभ हो रहा है...
downloading-file = डाउनलोड हो रहा है: { $path } (खंडों की संख्या: { $chunks })
downloading-chunk = खंड { $current }/{ $total } डाउनलोड हो रहा है...
using-cached-chunk = कैश किए गए खंड { $current }/{ $total } का उपयोग किया जा रहा है
file-installed = इंस्टॉल किया गया: { $path } (आकार, बाइट में: { $size })
retry-error = पुनः प्रयास { $attempt }/{ $max }: { $message }
error = त्रुटि: { $message }
retry = पुनः प्रयास करें
cancel = रद्द करें
installation-complete-count = इंस्टॉलेशन पूर्ण। इंस्टॉल की गई फ़ाइलों की संख्या: { $count }

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = इंस्टॉलेशन पूर्ण!
install-success = { $app } सफलतापूर्वक इंस्टॉल हो गया है।
quick-install-success = { $app } अब सफलतापूर्वक इंस्टॉल हो गया है।
launch-after-install = बंद करने के बाद { $app } लॉन्च करें
finish = समाप्त
summary = सारांश:
start-menu-shortcut = प्रारंभ मेनू शॉर्टकट: { $value }
dock-shortcut = Dock शॉर्टकट: { $value }
desktop-shortcut = डेस्कटॉप शॉर्टकट: { $value }
added-to-path = PATH में जोड़ा गया: { $value }
yes = हाँ
no = नहीं
launch-now-prompt = क्या आप { $app } को अभी लॉन्च करना चाहते हैं?
launching = { $app } लॉन्च हो रहा है...
thank-you = { $app } इंस्टॉल करने के लिए धन्यवाद!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = इंस्टॉलेशन सुधारें
repair-description = यह आपके इंस्टॉलेशन को सत्यापित करेगा और सुधारेगा। गुम या दूषित फ़ाइलें फिर से डाउनलोड की जाएँगी।
current-installation = वर्तमान इंस्टॉलेशन:
location = स्थान: { $path }
start-repair = सुधार प्रारंभ करें
starting-repair = सुधार प्रारंभ हो रहा है...
continue-repair-prompt = क्या आप सुधार जारी रखना चाहते हैं?
repair-cancelled = सुधार रद्द किया गया।
repair-complete = सुधार पूर्ण!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = { $app } अनइंस्टॉल करें
uninstall-warning = चेतावनी: इससे ऐप्लिकेशन आपके सिस्टम से हटा दिया जाएगा।
will-be-removed = निम्नलिखित हटाए जाएँगे:
application-files = ऐप्लिकेशन फ़ाइलें: { $path }
desktop-shortcuts = शॉर्टकट (प्रारंभ मेनू/Dock और डेस्कटॉप)
path-modifications = PATH में किए गए बदलाव
data-not-removed = ध्यान दें: आपकी डेटा फ़ाइलें नहीं हटाई जाएँगी।
data-location = डेटा का स्थान: { $path }
uninstall = अनइंस्टॉल करें
starting-uninstall = अनइंस्टॉल प्रारंभ हो रहा है...
confirm-uninstall-prompt = क्या आप वाकई अनइंस्टॉल करना चाहते हैं?
uninstall-cancelled = अनइंस्टॉल रद्द किया गया।
removing-files = फ़ाइलें हटाई जा रही हैं...
uninstall-complete = { $app } अनइंस्टॉल हो गया है।

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← पीछे
next = आगे →
install = इंस्टॉल करें →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = यह विज़ार्ड इंस्टॉलेशन प्रक्रिया में आपका मार्गदर्शन करेगा। आप इंस्टॉलेशन विकल्पों को अनुकूलित कर सकते हैं या डिफ़ॉल्ट का उपयोग कर सकते हैं।
unattended-mode = स्वचालित (अनअटेंडेड) मोड में चल रहा है; डिफ़ॉल्ट मानों का उपयोग किया जा रहा है।
yes-no-help = y या n टाइप करें; Enter दबाने पर डिफ़ॉल्ट लिया जाता है।
number-choice-help = किसी विकल्प की संख्या टाइप करें; Enter दबाने पर डिफ़ॉल्ट लिया जाता है।
what-to-do = आप क्या करना चाहते हैं?
parent-dir-warning = चेतावनी: '{ $path }' का पैरेंट फ़ोल्डर मौजूद नहीं है।
create-dir-prompt = क्या आप इंस्टॉलेशन के दौरान '{ $path }' बनाना चाहते हैं?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = { $app } इंस्टॉलर
window-repair = { $app } - सुधार
window-uninstall = { $app } - अनइंस्टॉल
